#pragma once
// Reading the cells of an XLSX workbook's first worksheet.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Bounds against hostile packages. A package that trips one fails to read.
inline constexpr size_t XLSX_MAX_ENTRIES = 10000;          // entries in the archive
inline constexpr size_t XLSX_MAX_PART = 32u << 20;         // inflated bytes of one part read
inline constexpr size_t XLSX_MAX_TEXT = 64u << 20;         // character data of one part, entities expanded
inline constexpr float XLSX_MAX_AMPLIFICATION = 20.0f;     // entity expansion over input
inline constexpr unsigned long long XLSX_AMPLIFICATION_FROM = 1u << 20;  // ... once this much is expanded
inline constexpr size_t XLSX_MAX_COLUMNS = 16384;          // A to XFD, as spreadsheets allow
inline constexpr size_t XLSX_MAX_CELLS = 1u << 22;         // cells read_xlsx lays out, gaps included
// The text the worksheet's cells receive in all, counted as it is handed out:
// inline text once for every open inline cell it lands in, a shared string
// once for every cell that refers to it. A small package can otherwise ask
// for gigabytes by nesting cells or repeating one long shared string.
inline constexpr size_t XLSX_MAX_OUTPUT = 32u << 20;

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
