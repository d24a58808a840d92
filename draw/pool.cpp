// The candidate pool.
#include "draw/pool.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "base/kinds.hpp"
#include "draw/week.hpp"
#include "groups/closed_days.hpp"
#include "store/statement.hpp"

namespace lw {

// Gathers the rows and leaves the rules to pool_of. The query already drops inactive places, which
// pool_of does not check; an empty category matches every place.
std::vector<std::string> pool(Db& db, const GroupRow& group, std::string_view kind, std::string_view category,
                              std::string_view today) {
  std::vector<PlaceRow> places;
  {
    // The inner block ends this statement before the visits are queried.
    SQLite::Statement q = statement(db,
                                    std::string("SELECT id, name, ") + CLOSED_DAYS_COLUMN +
                                        " FROM restaurants r WHERE group_id = ? AND kind = ? "
                                        "AND active = 1 AND (? = '' OR category = ?) ORDER BY id",
                                    group.id, kind, category, category);
    while (q.executeStep()) {
      // The category stored is the one asked for, not the row's own. With an empty one pool_of
      // skips the comparison, so the difference does not show.
      places.push_back(PlaceRow{q.getColumn(0).getInt64(),
                                q.getColumn(1).getString(),
                                std::string(kind),
                                std::string(category),
                                {},
                                closed_days_column(q.getColumn(2))});
    }
  }
  // A week is at most six days away on either side of today, and the recent
  // days reach back at most RECENT_DAYS_MAX; only that window of visits is
  // read, and the rules then decide.
  std::vector<VisitRow> visits;
  // With both rules off no visit can keep a name out, so the read is skipped. pool_of tests the
  // same condition; change the two together.
  if (group.exclude_week != 0 || group.recent_days > 0) visits = visits_near(db, group, kind, today);
  return pool_of(group, kind, category, today, places, visits);
}

namespace {

// Reads by position, so the SELECT in visits_near must keep this column order.
VisitRow visit_row(SQLite::Statement& q) {
  VisitRow v;
  v.id = q.getColumn(0).getInt64();
  v.kind = q.getColumn(1).getString();
  v.name = q.getColumn(2).getString();
  v.d = q.getColumn(3).getString();
  if (!q.getColumn(4).isNull()) v.spin_id = q.getColumn(4).getInt64();
  if (!q.getColumn(5).isNull()) v.changed_from = q.getColumn(5).getString();
  return v;
}

}  // namespace

std::vector<VisitRow> visits_near(Db& db, const GroupRow& group, std::string_view kind, std::string_view today) {
  const DayRange days = pool_visit_days(group, today);
  SQLite::Statement q = statement(db,
                                  "SELECT id, kind, name, d, spin_id, changed_from FROM visits "
                                  "WHERE group_id = ? AND kind = ? AND d >= ? AND d < ? ORDER BY id DESC",
                                  group.id, kind, days.from, days.until);
  std::vector<VisitRow> out;
  while (q.executeStep()) out.push_back(visit_row(q));
  return out;
}

DayRange pool_visit_days(const GroupRow& group, std::string_view today) {
  // The end is exclusive: today + 7 lets in today + 6, the Sunday seen from a Monday. With
  // recent_days 3 the start is 6 days back, with 10 it is 10.
  return {add_days(today, -static_cast<int>(std::max<int64_t>(6, group.recent_days))), add_days(today, 7)};
}

std::vector<std::string> pool_of(const GroupRow& group, std::string_view kind, std::string_view category,
                                 std::string_view today, const std::vector<PlaceRow>& places,
                                 const std::vector<VisitRow>& visits) {
  // When today does not parse, the visit and closed-day rules are skipped and the other filters
  // still apply.
  const std::optional<std::chrono::sys_days> day = parse_day(today);
  // Names kept out by the visits: this week's, and those of the last N days;
  // a stored day text that is not a date belongs to no week and no day.
  std::set<std::string, std::less<>> seen;
  if (day && (group.exclude_week != 0 || group.recent_days > 0)) {
    const std::string key = week_key(*day);
    // Today counts as one of the days: 3 on the 10th starts at the 8th. The max only keeps 0 from
    // giving a start after today.
    const std::chrono::sys_days recent_from = *day - std::chrono::days(std::max<int64_t>(group.recent_days, 1) - 1);
    for (const VisitRow& v : visits) {
      if (v.kind != kind) continue;
      std::optional<std::chrono::sys_days> d = parse_day(v.d);
      if (!d) continue;
      // A visit later this week also keeps its name out, while the recent rule stops at today.
      bool this_week = group.exclude_week != 0 && week_key(*d) == key;
      bool recent = group.recent_days > 0 && *d >= recent_from && *d <= *day;
      if (this_week || recent) seen.insert(v.name);
    }
  }
  // ISO weekday of today: Monday 1 ... Sunday 7.
  const int weekday = day ? static_cast<int>(std::chrono::weekday(*day).iso_encoding()) : 0;
  std::vector<std::string> names;
  for (const PlaceRow& p : places) {
    if (p.kind != kind || (!category.empty() && p.category != category)) continue;
    // A stored place bearing NEW_NAME is passed over, so that name can enter only once, through
    // include_new below.
    if (p.name == NEW_NAME || seen.count(p.name) != 0) continue;
    // Weekday 0 must not reach has_weekday, which would shift by -1.
    if (weekday != 0 && has_weekday(p.closed, weekday)) continue;
    names.push_back(p.name);
  }
  // Added last and without a look at seen, so a visit under this name does not keep it out.
  if (group.include_new != 0 && category.empty()) names.emplace_back(NEW_NAME);
  return names;
}

}  // namespace lw
