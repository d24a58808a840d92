#include "lists/import_preview.hpp"

#include <algorithm>

#include "base/field_limits.hpp"
#include "base/text.hpp"
#include "lists/parse_upload.hpp"

namespace lw {

JsonObject import_preview(std::string_view file_name, std::string_view bytes, const PreviewChoice& choice) {
  struct Shown {
    std::vector<std::string> cells;
    size_t index = 0, width = 0;  // as read_rows gives them
  };
  std::vector<Shown> shown;
  std::vector<std::vector<std::string>> rows_seen;
  int64_t total = 0;
  size_t kept = MAPPED_COLUMNS;
  read_rows(file_name, bytes, kept, [&](size_t index, const std::vector<std::string>& cells, size_t width) {
    if (is_blank_row(cells)) return;
    ++total;
    if (shown.size() >= PREVIEW_ROWS) return;
    std::vector<std::string> row;
    // A cell longer than any field keeps what the longest field could use.
    for (size_t i = 0; i < std::min(cells.size(), MAPPED_COLUMNS); ++i) row.push_back(cut(trim(cells[i]), MEMO_MAX));
    rows_seen.push_back(row);
    shown.push_back({std::move(row), index, width});
  });
  const bool header = !rows_seen.empty() && looks_like_header(rows_seen[0]);
  const bool skip_first = choice.skip_first.value_or(header);
  // Unsteered, a file with a header is read by its header's words; any other
  // by the reader's own rules, as a plain upload reads it.
  const ColumnMap suggested = suggest_columns(rows_seen, header);
  ColumnMap map = choice.columns.value_or(suggested);
  if (!choice.columns && !header) map.reader = true;
  // The whole file under the mapping: the count the import will add from.
  const int64_t count = static_cast<int64_t>(parse_mapped(file_name, bytes, map, skip_first).size());

  // Under the reader's rules the columns shown are those a person would
  // start from when choosing columns.
  const ColumnMap cols = map.reader ? suggested : map;
  JsonArray rows, items;
  size_t width = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    width = std::max(width, shown[i].cells.size());
    JsonArray cells;
    for (const std::string& c : shown[i].cells) cells.emplace_back(c);
    rows.emplace_back(std::move(cells));
    if (i == 0 && skip_first) continue;
    if (auto item = mapped_item(shown[i].cells, map, shown[i].index, shown[i].width))
      items.emplace_back(JsonObject{{"row", static_cast<int64_t>(i)},
                                    {"name", item->name},
                                    {"kind", item->kind.value_or("")},
                                    {"category", item->category.value_or("")},
                                    {"memo", item->memo.value_or("")}});
  }
  return {{"rows", std::move(rows)},
          {"width", static_cast<int64_t>(width)},
          {"header", header},
          {"auto", map.reader},
          {"columns", JsonObject{{"name", int64_t{cols.name}},
                                 {"kind", int64_t{cols.kind}},
                                 {"category", int64_t{cols.category}},
                                 {"memo", int64_t{cols.memo}},
                                 {"closed", int64_t{cols.closed}}}},
          {"skip_first", skip_first},
          {"items", std::move(items)},
          {"count", count},
          {"total", total}};
}

}  // namespace lw
