#pragma once
// Delimited text (CSV, TSV, semicolon lists): the delimiter guess and the
// record reader.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lists/limits.hpp"  // FIELD_LIMIT

namespace lw {

// The text up to its first line boundary (LF, CR, CR LF, U+000B, U+000C,
// U+001C, U+001D, U+001E, U+0085, U+2028, U+2029); empty when the text is
// empty or only white space.
std::string_view first_line(std::string_view text);

// Tab, semicolon or comma, chosen by counting them in the first line: tab when
// it holds a tab and at least as many tabs as commas and as semicolons;
// otherwise semicolon when semicolons outnumber commas; otherwise comma.
char choose_delimiter(std::string_view text);

// Reads valid UTF-8 text as records ending at LF, with the double quote as the
// quote character. An empty line is a row without cells. Throws ReadError for
// a CR outside quotes that is followed by anything but CRs and then LF or the
// end, and for a field over FIELD_LIMIT characters.
std::vector<std::vector<std::string>> read_delimited(std::string_view text, char delim);

}  // namespace lw
