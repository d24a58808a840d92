// Usage figures. Each figure is a COUNT/GROUP BY query whose result has at
// most one row per day, name, category or voter; the per-day results are then
// placed into fixed calendars (14 days, 7 weekdays, 8 weeks) here.
#include "stats/figures.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <string>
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

int64_t lookup(const std::map<std::string, int64_t>& m, const std::string& key) {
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

  JsonObject totals{
      {"groups", count(db, "SELECT COUNT(*) FROM groups")},
      {"members", count(db, "SELECT COUNT(DISTINCT uid) FROM members")},
      {"restaurants", count(db, "SELECT COUNT(*) FROM restaurants WHERE active <> 0 AND name <> ?", {new_name})},
      {"spins", count(db, "SELECT COUNT(*) FROM spins")},
      {"confirms", count(db, "SELECT COUNT(*) FROM visits WHERE spin_id IS NOT NULL")},
      {"today_spins", count(db, "SELECT COUNT(*) FROM spins WHERE d = ?", {today})},
  };

  // The 14 days, then their spins and confirmations gathered per day text.
  std::vector<std::string> days;
  for (int i = DAILY_DAYS - 1; i >= 0; --i) days.push_back(add_days(today, -i));
  SQLite::Statement sq(db, "SELECT d, COUNT(*) FROM spins WHERE d >= ? AND d <= ? GROUP BY d");
  sq.bind(1, days.front());
  sq.bind(2, days.back());
  auto spins_by_day = per_day(sq);
  SQLite::Statement cq(db,
                       "SELECT d, COUNT(*) FROM visits WHERE spin_id IS NOT NULL AND d >= ? AND d <= ? "
                       "GROUP BY d");
  cq.bind(1, days.front());
  cq.bind(2, days.back());
  auto confirms_by_day = per_day(cq);
  JsonArray daily;
  for (const auto& d : days)
    daily.push_back(JsonObject{{"d", d}, {"spins", lookup(spins_by_day, d)}, {"confirms", lookup(confirms_by_day, d)}});

  // All confirmations by the weekday of their day, Monday first.
  std::vector<int64_t> by_weekday(7, 0);
  SQLite::Statement wq(db, "SELECT d, COUNT(*) FROM visits WHERE spin_id IS NOT NULL GROUP BY d");
  while (wq.executeStep()) {
    std::optional<std::chrono::sys_days> day = parse_day(wq.getColumn(0).getString());
    if (!day) continue;
    unsigned iso = std::chrono::weekday{*day}.iso_encoding();  // Monday 1
    by_weekday[iso - 1] += wq.getColumn(1).getInt64();
  }
  JsonArray weekday(by_weekday.begin(), by_weekday.end());

  // Each count is gathered per group first, so no group's figure rescans a table.
  SQLite::Statement gq(db,
                       "SELECT g.name, COALESCE(m.n, 0), COALESCE(s.n, 0) AS spins, COALESCE(v.n, 0), "
                       "s.last_d FROM groups g "
                       "LEFT JOIN (SELECT group_id, COUNT(*) AS n FROM members GROUP BY group_id) m "
                       "ON m.group_id = g.id "
                       "LEFT JOIN (SELECT group_id, COUNT(*) AS n, MAX(d) AS last_d FROM spins "
                       "GROUP BY group_id) s ON s.group_id = g.id "
                       "LEFT JOIN (SELECT group_id, COUNT(*) AS n FROM visits WHERE spin_id IS NOT NULL "
                       "GROUP BY group_id) v ON v.group_id = g.id "
                       "ORDER BY spins DESC, g.name, g.id");
  JsonArray groups;
  while (gq.executeStep()) {
    auto last = gq.getColumn(4);
    groups.push_back(JsonObject{{"name", gq.getColumn(0).getString()},
                                {"members", gq.getColumn(1).getInt64()},
                                {"spins", gq.getColumn(2).getInt64()},
                                {"confirms", gq.getColumn(3).getInt64()},
                                {"last_d", last.isNull() ? Json() : Json(last.getString())}});
  }

  SQLite::Statement tq(db,
                       "SELECT name, COUNT(*) AS n FROM visits WHERE spin_id IS NOT NULL "
                       "GROUP BY name ORDER BY n DESC, name LIMIT ?");
  tq.bind(1, ADMIN_TOP);
  JsonArray top;
  while (tq.executeStep())
    top.push_back(JsonObject{{"name", tq.getColumn(0).getString()}, {"n", tq.getColumn(1).getInt64()}});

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
  int64_t confirms = count(db, "SELECT COUNT(*) FROM visits WHERE group_id = ? AND spin_id IS NOT NULL", {}, group_id);
  int64_t members = count(db, "SELECT COUNT(*) FROM members WHERE group_id = ?", {}, group_id);
  // Any visit counts as having been there, with or without a spin reference.
  int64_t unvisited = count(db,
                            "SELECT COUNT(*) FROM restaurants r "
                            "LEFT JOIN (SELECT DISTINCT kind, name FROM visits WHERE group_id = ?1) v "
                            "ON v.kind = r.kind AND v.name = r.name "
                            "WHERE r.group_id = ?1 AND r.active <> 0 AND r.name <> ?2 AND v.name IS NULL",
                            {new_name}, group_id);

  SQLite::Statement tq(db,
                       "SELECT name, kind, COUNT(*) AS n FROM visits "
                       "WHERE group_id = ? AND spin_id IS NOT NULL GROUP BY name, kind "
                       "ORDER BY n DESC, name, CASE kind WHEN 'meal' THEN 0 WHEN 'dessert' THEN 1 ELSE 2 END, "
                       "kind LIMIT ?");
  tq.bind(1, group_id);
  tq.bind(2, GROUP_TOP);
  JsonArray top;
  while (tq.executeStep())
    top.push_back(JsonObject{{"name", tq.getColumn(0).getString()},
                             {"kind", tq.getColumn(1).getString()},
                             {"n", tq.getColumn(2).getInt64()}});

  // The list entry of the same name and kind gives the category, removed or
  // not; the list's unique key makes it at most one entry.
  SQLite::Statement catq(db,
                         "SELECT CASE WHEN r.category IS NULL OR r.category = '' THEN ?2 "
                         "ELSE r.category END AS cat, COUNT(*) AS n "
                         "FROM visits v LEFT JOIN restaurants r "
                         "ON r.group_id = v.group_id AND r.kind = v.kind AND r.name = v.name "
                         "WHERE v.group_id = ?1 AND v.spin_id IS NOT NULL "
                         "GROUP BY cat ORDER BY n DESC, cat");
  catq.bind(1, group_id);
  catq.bind(2, UNCATEGORISED);
  JsonArray cats;
  while (catq.executeStep())
    cats.push_back(JsonObject{{"cat", catq.getColumn(0).getString()}, {"n", catq.getColumn(1).getInt64()}});

  // The week keys of today and of the same weekday 1 to 7 weeks earlier; the
  // confirmations are read per day over those weeks (a week reaches at most
  // six days either side of its key day) and then placed by their week key.
  std::vector<std::string> keys;
  std::map<std::string, int64_t> per_week;
  for (int i = WEEKS - 1; i >= 0; --i) {
    keys.push_back(week_key(add_days(today, -7 * i)));
    per_week[keys.back()] = 0;
  }
  SQLite::Statement wq(db,
                       "SELECT d, COUNT(*) FROM visits WHERE group_id = ? AND spin_id IS NOT NULL "
                       "AND d >= ? AND d <= ? GROUP BY d");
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
