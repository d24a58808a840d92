// The candidate pool.
#include "draw/pool.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "base/kinds.hpp"
#include "draw/week.hpp"

namespace lw {

std::vector<std::string> pool(Db& db, const GroupRow& group, std::string_view kind, std::string_view category,
                              std::string_view today) {
  std::vector<PlaceRow> places;
  {
    SQLite::Statement q(db,
                        "SELECT name FROM restaurants WHERE group_id = ? AND kind = ? "
                        "AND active = 1 AND (? = '' OR category = ?) ORDER BY id");
    q.bind(1, group.id);
    q.bind(2, std::string(kind));
    q.bind(3, std::string(category));
    q.bind(4, std::string(category));
    while (q.executeStep())
      places.push_back(PlaceRow{0, q.getColumn(0).getString(), std::string(kind), std::string(category), {}});
  }
  // A week is at most six days away on either side of today, so only that
  // window of visits is read; the week key then decides.
  std::vector<VisitRow> visits;
  if (group.exclude_week != 0) {
    SQLite::Statement q(db,
                        "SELECT name, d FROM visits WHERE group_id = ? AND kind = ? "
                        "AND d >= ? AND d < ?");
    q.bind(1, group.id);
    q.bind(2, std::string(kind));
    q.bind(3, add_days(today, -6));
    q.bind(4, add_days(today, 7));
    while (q.executeStep()) {
      VisitRow v;
      v.kind = kind;
      v.name = q.getColumn(0).getString();
      v.d = q.getColumn(1).getString();
      visits.push_back(std::move(v));
    }
  }
  return pool_of(group, kind, category, today, places, visits);
}

std::vector<std::string> pool_of(const GroupRow& group, std::string_view kind, std::string_view category,
                                 std::string_view today, const std::vector<PlaceRow>& places,
                                 const std::vector<VisitRow>& visits) {
  // Names visited this week; a stored day text that is not a date belongs
  // to no week.
  std::set<std::string, std::less<>> seen;
  if (group.exclude_week != 0) {
    const std::string key = week_key(today);
    for (const VisitRow& v : visits) {
      if (v.kind != kind) continue;
      std::optional<std::chrono::sys_days> d = parse_day(v.d);
      if (d && week_key(*d) == key) seen.insert(v.name);
    }
  }
  std::vector<std::string> names;
  for (const PlaceRow& p : places) {
    if (p.kind != kind || (!category.empty() && p.category != category)) continue;
    if (p.name == NEW_NAME || seen.count(p.name) != 0) continue;
    names.push_back(p.name);
  }
  if (group.include_new != 0 && category.empty()) names.emplace_back(NEW_NAME);
  return names;
}

}  // namespace lw
