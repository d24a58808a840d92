// The row rules shared by both readers, and the choice of reader.
#include "lists/parse_upload.hpp"

#include <algorithm>

#include "base/field_limits.hpp"
#include "base/text.hpp"
#include "lists/closed_days_text.hpp"
#include "lists/decode_text.hpp"
#include "lists/delimited.hpp"
#include "lists/file_kind.hpp"
#include "lists/read_error.hpp"
#include "lists/xlsx_read.hpp"

namespace lw {

namespace {

// Cells from the fifth on never matter to the row rules.
constexpr size_t CELLS_USED = 5;

// The column of closed days: the first cell after the name in row 0 that
// reads CLOSED_HEADER, when row 0 is a header row. Files without it read
// exactly as before.
std::optional<size_t> closed_column(const std::vector<std::string>& row0) {
  if (row0.empty() || std::find(HEADER_WORDS.begin(), HEADER_WORDS.end(), trim(row0[0])) == HEADER_WORDS.end())
    return std::nullopt;
  for (size_t i = 1; i < row0.size(); ++i)
    if (trim(row0[i]) == CLOSED_HEADER) return i;
  return std::nullopt;
}

// The row rules, with the closed-days cell taken out first, so that the
// other cells read as they would in a file without that column.
std::optional<ListItem> item_of(size_t row_index, std::vector<std::string> cells, size_t width,
                                std::optional<size_t> closed_col) {
  if (!closed_col) return row_item(row_index, cells, width);
  const size_t col = *closed_col;
  std::string cell;
  if (col < cells.size()) {
    cell = cells[col];
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(col));
  }
  if (col < width) --width;
  std::optional<ListItem> item = row_item(row_index, cells, width);
  if (!item) return item;
  item->closed = read_closed_days(cell);
  if (!item->closed)
    throw UnreadableDays(std::to_string(row_index + 1) + "번째 줄의 휴무일 ‘" + cut(trim(cell), 20) +
                         "’을 읽을 수 없습니다 (월, 수처럼 요일로 적으세요)");
  return item;
}

}  // namespace

std::optional<std::string_view> kind_alias(std::string_view word) {
  for (const auto& [w, kind] : KIND_ALIAS)
    if (w == word) return kind;
  return std::nullopt;
}

std::string file_extension(std::string_view file_name) {
  std::string lower = to_lower(file_name);
  size_t dot = lower.rfind('.');
  size_t first_other = lower.find_first_not_of('.');
  if (dot == std::string::npos || first_other == std::string::npos || dot < first_other) return {};
  return lower.substr(dot);
}

std::optional<ListItem> row_item(size_t row_index, const std::vector<std::string>& raw, size_t width) {
  if (width == 0) return std::nullopt;
  std::vector<std::string> cells;
  for (size_t i = 0; i < std::min(raw.size(), CELLS_USED); ++i) cells.push_back(trim(raw[i]));
  cells.resize(std::min(width, CELLS_USED));
  if (cells[0].empty()) return std::nullopt;
  if (row_index == 0 && std::find(HEADER_WORDS.begin(), HEADER_WORDS.end(), cells[0]) != HEADER_WORDS.end())
    return std::nullopt;

  ListItem item;
  item.name = cut(cells[0], PLACE_NAME_MAX);
  std::string category, memo;
  if (width >= 4) {
    // The fixed layout: name, kind, category, memo. A word in the kind column
    // that names no kind is dropped.
    if (!cells[1].empty())
      if (auto k = kind_alias(cells[1])) item.kind = std::string(*k);
    category = cut(cells[2], CATEGORY_MAX);
    memo = cut(cells[3], MEMO_MAX);
  } else {
    // Up to two cells after the name: the first kind word gives the kind
    // wherever it stands, other texts fill category, then memo.
    for (size_t i = 1; i < cells.size(); ++i) {
      const std::string& cell = cells[i];
      if (cell.empty()) continue;
      if (!item.kind) {
        if (auto k = kind_alias(cell)) {
          item.kind = std::string(*k);
          continue;
        }
      }
      if (category.empty())
        category = cut(cell, CATEGORY_MAX);
      else if (memo.empty())
        memo = cut(cell, MEMO_MAX);
    }
  }
  item.category = std::move(category);
  item.memo = std::move(memo);
  return item;
}

void read_rows(std::string_view file_name, std::string_view bytes, size_t& cells_kept, const RowFn& on_row) {
  std::string ext = file_extension(file_name);
  bool as_xlsx = ext == ".xlsx" || ext == ".xlsm";
  if (auto why = refused_file(bytes, as_xlsx)) throw ReadError(*why);
  if (as_xlsx) {
    size_t index = 0;
    read_xlsx_rows(bytes, [&](SheetRow&& row) {
      if (index >= IMPORT_MAX_ROWS) throw too_many_rows();
      // Row 0 whole: a header may name a column beyond the ones kept.
      const size_t kept = index == 0 ? row.width() : std::min(row.width(), cells_kept);
      std::vector<std::string> cells;
      for (size_t i = 0; i < kept; ++i) cells.push_back(row.at(i));
      on_row(index, cells, row.width());
      ++index;
    });
    return;
  }
  std::string text = decode_text(bytes);
  auto rows = read_delimited(text, choose_delimiter(text));
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t width = rows[i].size();
    if (i > 0 && width > cells_kept) rows[i].resize(cells_kept);
    on_row(i, rows[i], width);
  }
}

std::vector<ListItem> parse_upload(std::string_view file_name, std::string_view bytes) {
  std::vector<ListItem> items;
  size_t kept = CELLS_USED;
  std::optional<size_t> closed_col;
  read_rows(file_name, bytes, kept, [&](size_t index, const std::vector<std::string>& cells, size_t width) {
    if (index == 0) {
      closed_col = closed_column(cells);
      if (closed_col) kept = std::max(CELLS_USED, *closed_col + 1);
    }
    if (auto item = item_of(index, cells, width, closed_col)) items.push_back(std::move(*item));
  });
  return items;
}

}  // namespace lw
