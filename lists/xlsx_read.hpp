#pragma once
// Reading the cells of an XLSX workbook's first worksheet.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lists/limits.hpp"  // the XLSX bounds: a package that trips one fails to read

namespace lw {

inline constexpr std::string_view SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// One worksheet row as written: the values by column (the later of two cells
// naming one column wins), and the row's width, the highest column + 1.
struct SheetRow {
  std::map<size_t, std::string> cells;
  size_t width() const { return cells.empty() ? 0 : cells.rbegin()->first + 1; }
  // The value in that column, empty text where the row has no cell.
  std::string at(size_t col) const;
};

// Column index (from 0) of the capital letters at the start of a cell
// reference ("C7" -> 2). Throws ReadError when it does not start with a
// capital letter, or names a column beyond XFD.
size_t column_of_ref(std::string_view ref);

// Calls on_row for each row of the first worksheet (by part name in code-point
// order) that holds at least one cell, in document order. Throws ReadError on
// a malformed package.
void read_xlsx_rows(std::string_view bytes, const std::function<void(SheetRow&&)>& on_row);

// The rows of the first worksheet, each from column 0 to its highest column,
// empty text in the gaps. Throws ReadError on a malformed package, or when the
// rows would hold more than XLSX_MAX_CELLS cells.
std::vector<std::vector<std::string>> read_xlsx(std::string_view bytes);

}  // namespace lw
