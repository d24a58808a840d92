#pragma once
#include <string>
#include <string_view>

namespace lw {

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// Equality of two texts in time that does not depend on where they differ.
bool equal_const_time(std::string_view a, std::string_view b);

}  // namespace lw
