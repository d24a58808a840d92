#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// The first place in the Cookie header text where `prefix` is followed by at
// least min_len characters of 0-9a-f (lower case); those characters, at most
// max_len of them. nullopt when there is no such place.
std::optional<std::string> find_hex_cookie(std::string_view cookie, std::string_view prefix, size_t min_len,
                                           size_t max_len);

}  // namespace lw
