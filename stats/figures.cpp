// Usage figures. The administrator's draws and confirmations come from the
// running tallies, or from the rows when those are not the rows' own
// (stats/admin_counts.hpp). Each of a group's figures comes from a
// COUNT/GROUP BY read of an index that holds what it reports (so no table is
// read row by row), whose result has at most one row per day, place or voter;
// several figures share one such read, and the per-day results are then
// placed into fixed calendars (14 days, 7 weekdays, 8 weeks) here.
#include "stats/figures.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/kinds.hpp"
#include "draw/week.hpp"
#include "stats/admin_counts.hpp"
#include "stats/fairness.hpp"
#include "store/tallies.hpp"

namespace lw {
namespace {

constexpr const char* UNCATEGORISED = "미분류";
constexpr int DAILY_DAYS = 14;
constexpr int WEEKS = 8;
constexpr int ADMIN_TOP = 10;
constexpr int GROUP_TOP = 8;
constexpr int VOTERS = 5;

int64_t count(Db& db, const char* sql, const std::vector<std::string>& texts = {},
              std::optional<int64_t> group_id = std::nullopt) {
  SQLite::Statement q(db, sql);
  int at = 1;
  if (group_id) q.bind(at++, *group_id);
  for (const auto& t : texts) q.bind(at++, t);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

template <class Key>
int64_t lookup(const std::map<Key, int64_t>& m, const Key& key) {
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}

}  // namespace

int64_t confirm_rate(int64_t confirms, int64_t spins) {
  if (spins <= 0) return 0;
  int64_t num = confirms * 100;
  int64_t q = num / spins, r = num % spins;
  // The remainder against half the divisor, doubled to stay in integers.
  if (2 * r > spins || (2 * r == spins && q % 2 != 0)) ++q;
  return q;
}

JsonObject admin_figures(Db& db, std::string_view today_view) {
  const std::string today(today_view);
  const std::string new_name(NEW_NAME);

  std::vector<std::string> days;
  for (int i = DAILY_DAYS - 1; i >= 0; --i) days.push_back(add_days(today, -i));
  // The tallies when they are those of the rows; else every row once.
  AdminCounts n = tallies_fresh(db) ? counts_from_tallies(db, days.front(), days.back(), ADMIN_TOP)
                                    : counts_from_rows(db, days.front(), days.back(), ADMIN_TOP);

  JsonObject totals{
      {"groups", count(db, "SELECT COUNT(*) FROM groups")},
      {"members", count(db, "SELECT COUNT(DISTINCT uid) FROM members")},
      {"restaurants", count(db, "SELECT COUNT(*) FROM restaurants WHERE active <> 0 AND name <> ?", {new_name})},
      {"spins", n.spins},
      {"confirms", n.confirms},
      {"today_spins", lookup(n.spins_by_day, today)},
  };

  JsonArray daily;
  for (const auto& d : days)
    daily.push_back(
        JsonObject{{"d", d}, {"spins", lookup(n.spins_by_day, d)}, {"confirms", lookup(n.confirms_by_day, d)}});
  JsonArray weekday(n.by_weekday.begin(), n.by_weekday.end());

  JsonArray groups;
  for (GroupCounts& g : n.groups)
    groups.push_back(JsonObject{{"name", std::move(g.name)},
                                {"members", g.members},
                                {"spins", g.spins},
                                {"confirms", g.confirms},
                                {"last_d", g.last_d ? Json(std::move(*g.last_d)) : Json()}});

  JsonArray top;
  for (auto& [name, count] : n.top) top.push_back(JsonObject{{"name", std::move(name)}, {"n", count}});

  return JsonObject{{"totals", std::move(totals)},
                    {"daily", std::move(daily)},
                    {"weekday", std::move(weekday)},
                    {"groups", std::move(groups)},
                    {"top", std::move(top)}};
}

JsonObject group_figures(Db& db, int64_t group_id, std::string_view today_view) {
  const std::string today(today_view);
  const std::string new_name(NEW_NAME);

  int64_t spins = count(db, "SELECT COUNT(*) FROM spins WHERE group_id = ?", {}, group_id);
  int64_t members = count(db, "SELECT COUNT(*) FROM members WHERE group_id = ?", {}, group_id);

  // The group's visits once, per place, from the visits_by_place index: all
  // visits (any visit counts as having been there) and the confirmations.
  struct Place {
    int64_t visits = 0, confirms = 0;
    bool listed = false;  // an entry of the list carries its kind and name
  };
  std::map<std::pair<std::string, std::string>, Place> by_place;  // (kind, name)
  int64_t confirms = 0;
  {
    SQLite::Statement q(db,
                        "SELECT kind, name, COUNT(*), COUNT(spin_id) FROM visits WHERE group_id = ? "
                        "GROUP BY kind, name");
    q.bind(1, group_id);
    while (q.executeStep()) {
      Place& p = by_place[{q.getColumn(0).getString(), q.getColumn(1).getString()}];
      p.visits = q.getColumn(2).getInt64();
      p.confirms = q.getColumn(3).getInt64();
      confirms += p.confirms;
    }
  }

  // The list, removed entries included: the category of a confirmed place,
  // and which active places were never visited. Its unique key makes one
  // entry per kind and name.
  std::map<std::string, int64_t> per_cat;
  int64_t unvisited = 0;
  {
    SQLite::Statement q(db, "SELECT kind, name, category, active FROM restaurants WHERE group_id = ?");
    q.bind(1, group_id);
    while (q.executeStep()) {
      auto it = by_place.find({q.getColumn(0).getString(), q.getColumn(1).getString()});
      if (it == by_place.end()) {
        if (q.getColumn(3).getInt64() != 0 && q.getColumn(1).getString() != new_name) ++unvisited;
        continue;
      }
      std::string cat = q.getColumn(2).getString();
      if (it->second.confirms > 0) per_cat[cat.empty() ? UNCATEGORISED : cat] += it->second.confirms;
      it->second.listed = true;
    }
  }
  // Confirmations of names no entry carries (a renamed visit) count as uncategorised.
  for (const auto& [key, p] : by_place)
    if (!p.listed && p.confirms > 0) per_cat[UNCATEGORISED] += p.confirms;

  // The most confirmed places: ties by name, then meal before dessert (and
  // any other stored kind after, by its text).
  std::vector<std::pair<const std::pair<std::string, std::string>*, int64_t>> ranked;
  for (const auto& [key, p] : by_place)
    if (p.confirms > 0) ranked.emplace_back(&key, p.confirms);
  auto kind_rank = [](const std::string& k) { return k == "meal" ? 0 : k == "dessert" ? 1 : 2; };
  auto place_order = [&](const auto& a, const auto& b) {
    const auto& [ka, na] = *a.first;
    const auto& [kb, nb] = *b.first;
    return std::make_tuple(-a.second, std::cref(na), kind_rank(ka), std::cref(ka)) <
           std::make_tuple(-b.second, std::cref(nb), kind_rank(kb), std::cref(kb));
  };
  const size_t shown = std::min<size_t>(ranked.size(), GROUP_TOP);
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown), ranked.end(), place_order);
  JsonArray top;
  for (size_t i = 0; i < shown; ++i)
    top.push_back(
        JsonObject{{"name", ranked[i].first->second}, {"kind", ranked[i].first->first}, {"n", ranked[i].second}});

  std::vector<std::pair<std::string, int64_t>> cat_rows(per_cat.begin(), per_cat.end());
  std::stable_sort(cat_rows.begin(), cat_rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  JsonArray cats;
  for (const auto& [cat, n] : cat_rows) cats.push_back(JsonObject{{"cat", cat}, {"n", n}});

  // The week keys of today and of the same weekday 1 to 7 weeks earlier; the
  // confirmations are read per day over those weeks (a week reaches at most
  // six days either side of its key day) and then placed by their week key.
  std::vector<std::string> keys;
  std::map<std::string, int64_t> per_week;
  for (int i = WEEKS - 1; i >= 0; --i) {
    keys.push_back(week_key(add_days(today, -7 * i)));
    per_week[keys.back()] = 0;
  }
  // By day text from the visits_by_day index, only those weeks (the unary +
  // keeps SQLite from reading the whole group by its id instead).
  SQLite::Statement wq(db,
                       "SELECT d, COUNT(spin_id) FROM visits WHERE d >= ?2 AND d <= ?3 AND +group_id = ?1 "
                       "GROUP BY d");
  wq.bind(1, group_id);
  wq.bind(2, add_days(today, -7 * (WEEKS - 1) - 6));
  wq.bind(3, add_days(today, 6));
  while (wq.executeStep()) {
    std::optional<std::chrono::sys_days> day = parse_day(wq.getColumn(0).getString());
    if (!day) continue;
    auto it = per_week.find(week_key(*day));
    if (it != per_week.end()) it->second += wq.getColumn(1).getInt64();
  }
  JsonArray weeks;
  for (const auto& k : keys) weeks.push_back(JsonObject{{"w", k}, {"n", per_week[k]}});

  // Only visitors who are members now: the join with members drops the rest.
  // CROSS JOIN keeps SQLite's loop order: one pass over the spins, each
  // spin's votes and each voter's membership then found by their keys.
  SQLite::Statement vq(db,
                       "SELECT m.nick, COUNT(*) AS n FROM spins s "
                       "CROSS JOIN votes vo ON vo.spin_id = s.id "
                       "CROSS JOIN members m ON m.group_id = s.group_id AND m.uid = vo.uid "
                       "WHERE s.group_id = ? GROUP BY m.uid, m.nick "
                       "ORDER BY n DESC, m.nick, m.uid LIMIT ?");
  vq.bind(1, group_id);
  vq.bind(2, VOTERS);
  JsonArray voters;
  while (vq.executeStep())
    voters.push_back(JsonObject{{"nick", vq.getColumn(0).getString()}, {"n", vq.getColumn(1).getInt64()}});

  return JsonObject{{"spins", spins},
                    {"confirms", confirms},
                    {"rate", confirm_rate(confirms, spins)},
                    {"members", members},
                    {"unvisited", unvisited},
                    {"top", std::move(top)},
                    {"cats", std::move(cats)},
                    {"weeks", std::move(weeks)},
                    {"voters", std::move(voters)},
                    {"fair", place_fairness(db, group_id)}};
}

}  // namespace lw
