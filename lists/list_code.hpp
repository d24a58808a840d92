#pragma once
// List codes: a group's list as one line of text, "LW2." + URL-safe Base64
// of a zlib stream of a JSON array of rows.
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "lists/limits.hpp"
#include "base/list_item.hpp"

namespace lw {

// Thrown for a code that is not a valid list code.
struct BadListCode : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One exported row: name, kind, category, memo.
using CodeRow = std::array<std::string, 4>;

// The JSON text of the rows: [["A", "meal", "", ""], ...], ", " between
// elements, raw UTF-8.
std::string rows_json(const std::vector<CodeRow>& rows);

// "LW2." + URL-safe Base64 (padded) of the zlib stream (level 6) of rows_json.
std::string encode_list_code(const std::vector<CodeRow>& rows);

// Base64 with "=" padding; url_safe picks "-_" in place of "+/".
std::string base64_encode(std::string_view bytes, bool url_safe);
// Lenient Base64: both alphabets; other ASCII characters skipped; "=" before
// the third character of a group ignored; a final group of two or three
// characters needs its padding, after which the rest is ignored. Throws
// BadListCode on missing padding, a lone final character or non-ASCII text.
std::string base64_decode(std::string_view text);

// Inflates a zlib stream (header and Adler-32 checked, trailing bytes
// ignored) of at most `limit` bytes. Throws BadListCode.
std::string zlib_inflate(std::string_view stream, size_t limit);

// A decoded code: its version (1 or 2) and its array of rows as read.
struct DecodedCode {
  int version = 2;
  JsonArray rows;
};
// Prefix, Base64, zlib, strict UTF-8 and JSON of a trimmed code; every row
// must be an array with at least 3 (version 1) or 4 (version 2) elements.
// Throws BadListCode.
DecodedCode decode_list_code(std::string_view code);

// The list items of decoded rows: version 1 reads [name, kind, memo],
// version 2 [name, kind, category, memo]. Unset non-string values (null,
// false, 0, empty arrays and objects) count as empty category or memo and as
// no kind; a number or true as the kind gives a kind no list accepts. Throws
// std::runtime_error for any other non-string value and for a name that is no
// string: a fault of the data, not of the code's form.
std::vector<ListItem> code_items(const DecodedCode& code);

}  // namespace lw
