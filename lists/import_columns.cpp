/*
 * Decides which column of an uploaded table feeds which field, then builds list items by that
 * choice. A ColumnMap comes either from text or from a guess over the rows, and parse_mapped
 * applies it to the rows that are neither blank nor the skipped header. Column numbers start at 0,
 * and -1 means the field has no column; a map with reader set leaves the whole row to row_item
 * instead.
 */
#include "lists/import_columns.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/field_limits.hpp"
#include "base/text.hpp"
#include "lists/closed_days_text.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"

namespace lw {

namespace {

enum class Role { Name, Kind, Category, Memo };

struct HeaderWord {
  std::string_view word;  // found anywhere in the header cell, lower-cased
  Role role;
};

// The words a person's own header uses for what a column holds. Checked in
// this order, so "가게 이름" is the name and "음식 종류" the category.
constexpr std::array<HeaderWord, 23> HEADER_HINTS{{
    {"이름", Role::Name},     {"상호", Role::Name},         {"식당", Role::Name},         {"가게", Role::Name},
    {"name", Role::Name},     {"구분", Role::Kind},         {"kind", Role::Kind},         {"종류", Role::Category},
    {"분류", Role::Category}, {"카테고리", Role::Category}, {"category", Role::Category}, {"type", Role::Category},
    {"장르", Role::Category}, {"메모", Role::Memo},         {"비고", Role::Memo},         {"메뉴", Role::Memo},
    {"설명", Role::Memo},     {"memo", Role::Memo},         {"note", Role::Memo},         {"가격", Role::Memo},
    {"거리", Role::Memo},     {"주소", Role::Memo},         {"위치", Role::Memo},
}};

std::optional<Role> hint(std::string_view cell) {
  std::string lower = to_lower(trim(cell));
  // The table's order decides, not the position in the cell: "type (kind)" gives Kind, because
  // "kind" stands earlier in the table.
  for (const HeaderWord& h : HEADER_HINTS)
    if (lower.find(h.word) != std::string::npos) return h.role;
  return std::nullopt;
}

// A negative column or a row too short for it reads as an empty cell, so callers need no range
// checks.
std::string cell_at(const std::vector<std::string>& cells, int col) {
  if (col < 0 || static_cast<size_t>(col) >= cells.size()) return {};
  return trim(cells[static_cast<size_t>(col)]);
}

}  // namespace

bool is_blank_row(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return trim(c).empty(); });
}

std::optional<ColumnMap> parse_column_map(std::string_view text) {
  if (text == "auto") {
    ColumnMap m;
    m.reader = true;
    return m;
  }
  const size_t parts = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
  if (parts != 4 && parts != 5) return std::nullopt;
  // The fifth number may be left out and then stays -1: "0,-1,2,3" gives {0, -1, 2, 3, -1}.
  std::array<int, 5> v{0, -1, -1, -1, -1};
  size_t at = 0;
  for (size_t i = 0; i < parts; ++i) {
    size_t end = text.find(',', at);
    std::string_view part = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
    // from_chars may stop early, so the end pointer is compared to refuse leftovers such as "2x"
    // or "1 ".
    if (ec != std::errc() || p != part.data() + part.size() || part.empty()) return std::nullopt;
    if (v[i] < (i == 0 ? 0 : -1) || v[i] >= static_cast<int>(MAPPED_COLUMNS)) return std::nullopt;
    at = end + 1;
  }
  return ColumnMap{v[0], v[1], v[2], v[3], v[4]};
}

bool looks_like_header(const std::vector<std::string>& row) {
  if (row.empty()) return false;
  const std::string first = trim(row[0]);
  if (std::find(HEADER_WORDS.begin(), HEADER_WORDS.end(), first) != HEADER_WORDS.end()) return true;
  // A row that names what two or more of its columns hold, the first among
  // them, reads as a header; one such word alone may be a place's name.
  size_t named = 0;
  for (const std::string& c : row)
    if (hint(c)) ++named;
  // "가게, 메뉴" has two hinted cells and passes; "한식, 메모, 가격" has two as well but fails, as its first
  // cell gives no hint.
  return named >= 2 && hint(first).has_value();
}

ColumnMap suggest_columns(const std::vector<std::vector<std::string>>& rows, bool header) {
  ColumnMap m;
  if (header && !rows.empty()) {
    std::optional<int> name, kind, category, memo;
    const std::vector<std::string>& h = rows[0];
    for (size_t i = 0; i < std::min(h.size(), MAPPED_COLUMNS); ++i) {
      const int col = static_cast<int>(i);
      // The list download's column of closed days reads back as it was written.
      if (i > 0 && trim(h[i]) == CLOSED_HEADER) {
        if (m.closed < 0) m.closed = col;
        continue;
      }
      switch (hint(h[i]).value_or(Role::Memo)) {
        case Role::Name:
          if (!name) name = col;
          break;
        case Role::Kind:
          if (!kind) kind = col;
          break;
        case Role::Category:
          if (!category) category = col;
          break;
        case Role::Memo:
          // A cell without a hint also lands here through value_or, so the hint is asked again to
          // keep such a column out of the memo.
          if (!memo && hint(h[i])) memo = col;
          break;
      }
    }
    const int closed = m.closed;
    m = ColumnMap{};
    m.closed = closed;
    m.name = name.value_or(0);
    m.kind = kind.value_or(-1);
    m.category = category.value_or(-1);
    m.memo = memo.value_or(-1);
    // The name falls back to column 0, which another field may have claimed. For "구분, 메뉴" kind was
    // 0 and is now dropped, while memo keeps 1.
    for (int* other : {&m.kind, &m.category, &m.memo, &m.closed})
      if (*other == m.name) *other = -1;
    return m;
  }
  size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  // Without a header, four or more columns are taken in the order name, kind, category, memo, and
  // further ones are ignored.
  if (width >= 4) return ColumnMap{0, 1, 2, 3};
  // Fewer columns: a column mostly of kind words is the kind; the others are
  // category, then memo, in their order.
  std::vector<int> others;
  for (size_t col = 1; col < width; ++col) {
    size_t kinds = 0, filled = 0;
    for (size_t r = header ? 1 : 0; r < rows.size(); ++r) {
      std::string c = cell_at(rows[r], static_cast<int>(col));
      if (c.empty()) continue;
      ++filled;
      if (kind_alias(c)) ++kinds;
    }
    // Needs a strict majority of the filled cells: 2 of 3 will do, 2 of 4 will not. Only the first
    // such column becomes the kind; a later one counts among the others.
    if (m.kind < 0 && filled > 0 && kinds * 2 > filled)
      m.kind = static_cast<int>(col);
    else
      others.push_back(static_cast<int>(col));
  }
  if (!others.empty()) m.category = others[0];
  if (others.size() > 1) m.memo = others[1];
  return m;
}

std::optional<ListItem> mapped_item(const std::vector<std::string>& cells, const ColumnMap& m, size_t index,
                                    size_t width) {
  if (m.reader) return row_item(index, cells, width);
  std::string name = cell_at(cells, m.name);
  if (name.empty()) return std::nullopt;
  ListItem item;
  item.name = cut(name, PLACE_NAME_MAX);
  // An empty or unknown kind word leaves the item's default kind.
  if (m.kind >= 0)
    if (auto k = kind_alias(cell_at(cells, m.kind))) item.kind = std::string(*k);
  item.category = cut(cell_at(cells, m.category), CATEGORY_MAX);
  item.memo = cut(cell_at(cells, m.memo), MEMO_MAX);
  if (m.closed >= 0) {
    const std::string cell = cell_at(cells, m.closed);
    // An empty or missing cell reads as a set of no days, so only text that cannot be understood
    // throws.
    item.closed = read_closed_days(cell);
    if (!item.closed)
      throw UnreadableDays(std::to_string(index + 1) + "번째 줄의 휴무일 ‘" + cut(cell, 20) +
                           "’을 읽을 수 없습니다 (월, 수처럼 요일로 적으세요)");
  }
  return item;
}

std::vector<ListItem> parse_mapped(std::string_view file_name, std::string_view bytes, const ColumnMap& map,
                                   bool skip_first) {
  std::vector<ListItem> items;
  bool first = true;
  size_t kept = MAPPED_COLUMNS;
  read_rows(file_name, bytes, kept, [&](size_t index, const std::vector<std::string>& cells, size_t width) {
    if (is_blank_row(cells)) return;
    // Blank rows return before this point, so the skipped row is the first one with content, even
    // below empty lines.
    const bool skip = first && skip_first;
    first = false;
    if (skip) return;
    if (auto item = mapped_item(cells, map, index, width)) items.push_back(std::move(*item));
  });
  return items;
}

}  // namespace lw
