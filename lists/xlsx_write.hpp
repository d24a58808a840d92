#pragma once
// Writing a one-sheet XLSX workbook of text cells.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Column letters of a column index from 0: 0 -> A, 25 -> Z, 26 -> AA,
// 701 -> ZZ, 702 -> AAA.
std::string col_letter(size_t index);

// The text with every character XML 1.0 forbids (C0 controls other than
// tab, LF and CR; lone surrogates; U+FFFE, U+FFFF) and every invalid byte
// sequence replaced by U+FFFD, so that any stored text can stand in a
// workbook; other text unchanged. Every cell value passes through it.
std::string xml_safe(std::string_view s);

// One inline-string cell element of the worksheet, row and column from 0;
// the value made XML-safe and escaped.
std::string cell(size_t row, size_t col, std::string_view value);

// The worksheet's name in the workbook, unless another is given (a name
// without "&", "<", ">" or quotes, written as it is).
inline constexpr std::string_view SHEET_NAME = "식당목록";

// The five parts of the package, in archive order, as (entry name, XML text).
std::vector<std::pair<std::string, std::string>> xlsx_parts(const std::vector<std::vector<std::string>>& rows,
                                                            std::string_view sheet_name = SHEET_NAME);

// The bytes of an XLSX workbook whose one worksheet holds the rows, every
// value as text. Each entry is deflated at level 6 and stamped with the
// current local time.
std::string make_xlsx(const std::vector<std::vector<std::string>>& rows, std::string_view sheet_name = SHEET_NAME);

}  // namespace lw
