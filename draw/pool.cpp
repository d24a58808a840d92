// The candidate pool.
#include "draw/pool.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "base/kinds.hpp"
#include "draw/week.hpp"

namespace lw {
namespace {

// Names of the group's visits of this kind whose day lies in the same ISO
// week as today. A week is at most six days away on either side, so the
// search is narrowed to that window in SQL and then decided by the week key
// itself; a stored day text that is not a date belongs to no week.
std::set<std::string> visited_this_week(Db& db, int64_t group_id, std::string_view kind,
                                        std::string_view today) {
  std::string key = week_key(today);
  SQLite::Statement q(db,
                      "SELECT name, d FROM visits WHERE group_id = ? AND kind = ? "
                      "AND d >= ? AND d < ?");
  q.bind(1, group_id);
  q.bind(2, std::string(kind));
  q.bind(3, add_days(today, -6));
  q.bind(4, add_days(today, 7));
  std::set<std::string> names;
  while (q.executeStep()) {
    std::optional<std::chrono::sys_days> d = parse_day(q.getColumn("d").getString());
    if (!d || week_key(*d) != key) continue;
    names.insert(q.getColumn("name").getString());
  }
  return names;
}

}  // namespace

std::vector<std::string> pool(Db& db, const GroupRow& group, std::string_view kind,
                              std::string_view category, std::string_view today) {
  std::vector<std::string> names;
  {
    SQLite::Statement q(db,
                        "SELECT name FROM restaurants WHERE group_id = ? AND kind = ? "
                        "AND active = 1 AND (? = '' OR category = ?) ORDER BY id");
    q.bind(1, group.id);
    q.bind(2, std::string(kind));
    q.bind(3, std::string(category));
    q.bind(4, std::string(category));
    while (q.executeStep()) {
      std::string name = q.getColumn("name").getString();
      if (name != NEW_NAME) names.push_back(std::move(name));
    }
  }
  bool add_new = group.include_new != 0 && category.empty();
  if (group.exclude_week != 0) {
    std::set<std::string> seen = visited_this_week(db, group.id, kind, today);
    std::erase_if(names, [&](const std::string& n) { return seen.count(n) != 0; });
  }
  if (add_new) names.emplace_back(NEW_NAME);
  return names;
}

}  // namespace lw
