#pragma once
// Reading a value as an integer, the way every numeric body member and the
// Content-Length header are read.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.hpp"

namespace lw {

// A text holding an optional sign and decimal digits: surrounding white space
// allowed, single underscores allowed between digits, decimal digits of any
// script. Values beyond the 64-bit range saturate. nullopt when the text is
// anything else.
std::optional<int64_t> parse_int_text(std::string_view utf8);

// A JSON integer unchanged, a fraction cut toward zero (saturating), true and
// false as 1 and 0, a text as parse_int_text. Anything else (null, NaN,
// Infinity, arrays, objects, other texts) throws std::runtime_error.
int64_t read_int(const Json& v);

// read_int of an object member, with a default when the member is absent.
int64_t read_int_member(const Json& obj, std::string_view key, int64_t absent);

}  // namespace lw
