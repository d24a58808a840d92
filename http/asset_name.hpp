#pragma once
// The names of the web client's module and style files under /app/.
#include <string_view>

namespace lw {

// The content type of an asset name, or "" when the name is not one: letters,
// digits, '-' and '_', then one extension from a fixed list (".js", ".css").
// Anything else (a dot more, a slash, an escape, an empty stem) is no asset,
// so no name can reach outside the folder.
std::string_view asset_type(std::string_view name);

}  // namespace lw
