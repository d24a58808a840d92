/*
 * Turns visits and places into rows of text, header first, with kind codes replaced by their
 * labels. The CSV step works on any such rows and marks formula-like cells before the rows are
 * joined; the download's file name is built separately.
 */
#include "lists/export_rows.hpp"

#include <algorithm>

#include "base/kinds.hpp"
#include "lists/closed_days_text.hpp"
#include "lists/templates.hpp"

namespace lw {

namespace {

std::string kind_label(const std::string& code) {
  // A code missing from KINDS is shown as it is, so the row keeps its value.
  for (const Kind& k : KINDS)
    if (k.code == code) return std::string(k.label);
  return code;
}

bool runs_as_formula(const std::string& cell) {
  return !cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos;
}

}  // namespace

Rows history_rows(const std::vector<VisitLine>& visits) {
  Rows rows{{"날짜", "구분", "이름", "카테고리", "뽑기"}};
  for (const VisitLine& v : visits)
    rows.push_back({v.day, kind_label(v.kind), v.name, v.category, v.drawn ? "예" : "아니오"});
  return rows;
}

Rows list_rows(const std::vector<PlaceLine>& places) {
  const bool with_closed = std::any_of(places.begin(), places.end(), [](const PlaceLine& p) { return p.closed != 0; });
  Rows rows{std::vector<std::string>(TEMPLATE_ROWS[0].begin(), TEMPLATE_ROWS[0].end())};
  if (with_closed) rows[0].emplace_back(CLOSED_HEADER);
  for (const PlaceLine& p : places) {
    rows.push_back({p.name, kind_label(p.kind), p.category, p.memo});
    // Places without closed days get an empty cell, which keeps each row as wide as the header.
    if (with_closed) rows.back().push_back(closed_days_text(p.closed));
  }
  return rows;
}

std::string spreadsheet_csv(const Rows& rows) {
  Rows shown = rows;
  for (auto& row : shown)
    for (std::string& cell : row)
      if (runs_as_formula(cell)) cell.insert(0, "'");
  return delimited_text(shown, ',');
}

std::string export_file_name(std::string_view group, std::string_view what, std::string_view day,
                             std::string_view ext) {
  std::string safe;
  for (char c : group) {
    // The cast matters where char is signed: the UTF-8 bytes of a Korean name would be negative,
    // count as control characters and all turn into '_'.
    bool bad =
        static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    safe += bad ? '_' : c;
  }
  return safe + "_" + std::string(what) + "_" + std::string(day) + "." + std::string(ext);
}

}  // namespace lw
