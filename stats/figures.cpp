// Usage figures. Each figure comes from a COUNT/GROUP BY read of an index
// that holds what it reports (so no table is read row by row), whose result
// has at most one row per day, group, place or voter; several figures share
// one such read, and the per-day results are then placed into fixed
// calendars (14 days, 7 weekdays, 8 weeks) here.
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
#include "stats/fairness.hpp"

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

// Per-day counts of a query yielding (d, n) rows.
std::map<std::string, int64_t> per_day(SQLite::Statement& q) {
  std::map<std::string, int64_t> out;
  while (q.executeStep()) out[q.getColumn(0).getString()] += q.getColumn(1).getInt64();
  return out;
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

  // The 14 days, and their spins per day text from the spins_by_day index
  // (today's spins among them).
  std::vector<std::string> days;
  for (int i = DAILY_DAYS - 1; i >= 0; --i) days.push_back(add_days(today, -i));
  SQLite::Statement sq(db, "SELECT d, COUNT(*) FROM spins WHERE d >= ? AND d <= ? GROUP BY d");
  sq.bind(1, days.front());
  sq.bind(2, days.back());
  auto spins_by_day = per_day(sq);

  // Every confirmation once, per day text, from the visits_by_day index:
  // the total, the 14 days and the weekdays all come from these rows.
  std::map<std::string, int64_t> confirms_by_day;
  std::vector<int64_t> by_weekday(7, 0);
  int64_t confirms = 0;
  {
    SQLite::Statement q(db, "SELECT d, COUNT(spin_id) FROM visits GROUP BY d");
    while (q.executeStep()) {
      const int64_t n = q.getColumn(1).getInt64();
      if (n == 0) continue;
      confirms += n;
      const std::string d = q.getColumn(0).getString();
      // Only the 14 days are looked up; a damaged day text is on no weekday.
      if (d >= days.front() && d <= days.back()) confirms_by_day[d] += n;
      if (std::optional<std::chrono::sys_days> day = parse_day(d))
        by_weekday[std::chrono::weekday{*day}.iso_encoding() - 1] += n;  // Monday 1
    }
  }

  // Every confirmation once more, per group and place, from the
  // visits_by_place index: each group's confirmations, and per name over
  // all groups and both kinds.
  std::map<int64_t, int64_t> confirms_by_group;
  std::map<std::string, int64_t> confirms_by_name;
  {
    SQLite::Statement q(db, "SELECT group_id, name, COUNT(spin_id) FROM visits GROUP BY group_id, kind, name");
    while (q.executeStep()) {
      const int64_t n = q.getColumn(2).getInt64();
      if (n == 0) continue;
      confirms_by_group[q.getColumn(0).getInt64()] += n;
      confirms_by_name[q.getColumn(1).getString()] += n;
    }
  }

  JsonObject totals{
      {"groups", count(db, "SELECT COUNT(*) FROM groups")},
      {"members", count(db, "SELECT COUNT(DISTINCT uid) FROM members")},
      {"restaurants", count(db, "SELECT COUNT(*) FROM restaurants WHERE active <> 0 AND name <> ?", {new_name})},
      {"spins", count(db, "SELECT COUNT(*) FROM spins")},  // counted by pages, not rows
      {"confirms", confirms},
      {"today_spins", lookup(spins_by_day, today)},
  };

  JsonArray daily;
  for (const auto& d : days)
    daily.push_back(JsonObject{{"d", d}, {"spins", lookup(spins_by_day, d)}, {"confirms", lookup(confirms_by_day, d)}});
  JsonArray weekday(by_weekday.begin(), by_weekday.end());

  // Memberships per group from their key, spins and the last day of a spin
  // per group from spins_by_group; each read once.
  SQLite::Statement gq(db,
                       "SELECT g.id, g.name, COALESCE(m.n, 0), COALESCE(s.n, 0) AS spins, s.last_d FROM groups g "
                       "LEFT JOIN (SELECT group_id, COUNT(*) AS n FROM members GROUP BY group_id) m "
                       "ON m.group_id = g.id "
                       "LEFT JOIN (SELECT group_id, COUNT(*) AS n, MAX(d) AS last_d FROM spins "
                       "GROUP BY group_id) s ON s.group_id = g.id "
                       "ORDER BY spins DESC, g.name, g.id");
  JsonArray groups;
  while (gq.executeStep()) {
    auto last = gq.getColumn(4);
    groups.push_back(JsonObject{{"name", gq.getColumn(1).getString()},
                                {"members", gq.getColumn(2).getInt64()},
                                {"spins", gq.getColumn(3).getInt64()},
                                {"confirms", lookup(confirms_by_group, gq.getColumn(0).getInt64())},
                                {"last_d", last.isNull() ? Json() : Json(last.getString())}});
  }

  // The most confirmed names, ties by name in byte order.
  std::vector<std::pair<std::string, int64_t>> names(confirms_by_name.begin(), confirms_by_name.end());
  auto by_count = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const size_t shown = std::min<size_t>(names.size(), ADMIN_TOP);
  std::partial_sort(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(shown), names.end(), by_count);
  JsonArray top;
  for (size_t i = 0; i < shown; ++i) top.push_back(JsonObject{{"name", names[i].first}, {"n", names[i].second}});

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
