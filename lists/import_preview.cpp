#include "lists/import_preview.hpp"

#include <algorithm>

#include "base/field_limits.hpp"
#include "base/text.hpp"
#include "lists/parse_upload.hpp"

namespace lw {

JsonObject import_preview(std::string_view file_name, std::string_view bytes, const PreviewChoice& choice) {
  std::vector<std::vector<std::string>> shown;
  int64_t total = 0;
  read_rows(file_name, bytes, MAPPED_COLUMNS, [&](size_t, const std::vector<std::string>& cells, size_t) {
    if (is_blank_row(cells)) return;
    ++total;
    if (shown.size() >= PREVIEW_ROWS) return;
    std::vector<std::string> row;
    // A cell longer than any field keeps what the longest field could use.
    for (const std::string& c : cells) row.push_back(cut(trim(c), MEMO_MAX));
    shown.push_back(std::move(row));
  });
  const bool header = !shown.empty() && looks_like_header(shown[0]);
  const bool skip_first = choice.skip_first.value_or(header);
  const ColumnMap map = choice.columns.value_or(suggest_columns(shown, header));
  // The whole file under the mapping: the count the import will add from.
  const int64_t count = static_cast<int64_t>(parse_mapped(file_name, bytes, map, skip_first).size());

  JsonArray rows, items;
  size_t width = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    width = std::max(width, shown[i].size());
    JsonArray cells;
    for (const std::string& c : shown[i]) cells.emplace_back(c);
    rows.emplace_back(std::move(cells));
    if (i == 0 && skip_first) continue;
    if (auto item = mapped_item(shown[i], map))
      items.emplace_back(JsonObject{{"row", static_cast<int64_t>(i)},
                                    {"name", item->name},
                                    {"kind", item->kind.value_or("")},
                                    {"category", item->category.value_or("")},
                                    {"memo", item->memo.value_or("")}});
  }
  return {{"rows", std::move(rows)},
          {"width", static_cast<int64_t>(width)},
          {"header", header},
          {"columns", JsonObject{{"name", int64_t{map.name}},
                                 {"kind", int64_t{map.kind}},
                                 {"category", int64_t{map.category}},
                                 {"memo", int64_t{map.memo}}}},
          {"skip_first", skip_first},
          {"items", std::move(items)},
          {"count", count},
          {"total", total}};
}

}  // namespace lw
