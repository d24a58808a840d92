#pragma once
// Text helpers. Every length rule of the system counts Unicode code points,
// and every trim uses the system's white-space set (see is_space).
#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

// U+0009..U+000D, U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 (not U+200B, U+FEFF).
bool is_space(char32_t c);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);

// Bytes made valid UTF-8: each maximal ill-formed subsequence becomes one
// U+FFFD (the usual practice of Unicode decoders), as in to_u32; valid text,
// a byte-order mark included, stays as it is.
std::string decode_utf8_lossy(std::string_view bytes);

// Code points of valid UTF-8 (invalid bytes are each taken as U+FFFD).
std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view s);
void append_utf8(std::string& out, char32_t c);

// Number of code points.
size_t cp_len(std::string_view utf8);

// Leading and trailing white space removed.
std::string trim(std::string_view utf8);
// The first n code points.
std::string cut(std::string_view utf8, size_t n);
// Trim, then keep the first n code points; nothing is trimmed after the cut.
std::string trim_cut(std::string_view utf8, size_t n);

// Full Unicode case mapping (root locale), as a user would expect of
// "upper case" and "lower case" ("ß" upper-cases to "SS").
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);
// Only A-Z lowered, every other byte kept: for protocol names such as
// host names and header values, which must not change with Unicode rules.
std::string ascii_lower(std::string_view s);

// Lower-case hex digits of the bytes.
std::string hex_lower(std::string_view bytes);

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);

}  // namespace lw
