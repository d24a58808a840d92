// The row rules shared by both readers, and the choice of reader.
#include "lists/parse_upload.hpp"

#include <algorithm>

#include "base/field_limits.hpp"
#include "base/text.hpp"
#include "lists/decode_text.hpp"
#include "lists/delimited.hpp"
#include "lists/file_kind.hpp"
#include "lists/read_error.hpp"
#include "lists/xlsx_read.hpp"

namespace lw {

namespace {

// Cells from the fifth on never matter to the row rules.
constexpr size_t CELLS_USED = 5;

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

void read_rows(std::string_view file_name, std::string_view bytes, size_t cells_kept, const RowFn& on_row) {
  std::string ext = file_extension(file_name);
  bool as_xlsx = ext == ".xlsx" || ext == ".xlsm";
  if (auto why = refused_file(bytes, as_xlsx)) throw ReadError(*why);
  if (as_xlsx) {
    size_t index = 0;
    read_xlsx_rows(bytes, [&](SheetRow&& row) {
      if (index >= IMPORT_MAX_ROWS) throw too_many_rows();
      std::vector<std::string> cells;
      for (size_t i = 0; i < std::min(row.width(), cells_kept); ++i) cells.push_back(row.at(i));
      on_row(index, cells, row.width());
      ++index;
    });
    return;
  }
  std::string text = decode_text(bytes);
  auto rows = read_delimited(text, choose_delimiter(text));
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t width = rows[i].size();
    if (width > cells_kept) rows[i].resize(cells_kept);
    on_row(i, rows[i], width);
  }
}

std::vector<ListItem> parse_upload(std::string_view file_name, std::string_view bytes) {
  std::vector<ListItem> items;
  read_rows(file_name, bytes, CELLS_USED, [&](size_t index, const std::vector<std::string>& cells, size_t width) {
    if (auto item = row_item(index, cells, width)) items.push_back(std::move(*item));
  });
  return items;
}

}  // namespace lw
