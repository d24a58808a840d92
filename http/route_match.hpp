#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Matches a whole path against a pattern of literal text and placeholders:
//   <id>     one or more ASCII digits
//   <code>   exactly 6 ASCII letters or digits
//   <action> one or more ASCII letters, digits or underscores
//   <asset>  the rest of the path, an asset name (http/asset_name.hpp)
// On a match the placeholder texts are appended to params in order.
bool match_route(std::string_view pattern, std::string_view path, std::vector<std::string>& params);

}  // namespace lw
