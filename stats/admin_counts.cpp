#include "stats/admin_counts.hpp"

#include <algorithm>
#include <chrono>

#include "draw/week.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

// A day's confirmations into the calendar figures.
void count_day(AdminCounts& out, const std::string& d, int64_t n, const std::string& first, const std::string& last) {
  if (n == 0) return;
  out.confirms += n;
  if (d >= first && d <= last) out.confirms_by_day[d] += n;
  // A damaged day text is on no weekday.
  if (std::optional<std::chrono::sys_days> day = parse_day(d))
    out.by_weekday[std::chrono::weekday{*day}.iso_encoding() - 1] += n;  // Monday 1
}

// The groups with their memberships (from their key), and their spins,
// confirmations and last day from `per_group`, a read yielding (group_id,
// spins, confirms, last_d) at most once per group; confirms may be null
// when `confirms` supplies them.
void read_groups(Db& db, AdminCounts& out, const std::string& per_group,
                 const std::map<int64_t, int64_t>* confirms = nullptr) {
  SQLite::Statement q(db,
                      "SELECT g.id, g.name, COALESCE(m.n, 0), COALESCE(s.spins, 0) AS spins, s.confirms, s.last_d "
                      "FROM groups g "
                      "LEFT JOIN (SELECT group_id, COUNT(*) AS n FROM members GROUP BY group_id) m "
                      "ON m.group_id = g.id LEFT JOIN (" +
                          per_group +
                          ") s ON s.group_id = g.id "
                          "ORDER BY spins DESC, g.name, g.id");
  while (q.executeStep()) {
    GroupCounts g;
    g.name = q.getColumn(1).getString();
    g.members = q.getColumn(2).getInt64();
    g.spins = q.getColumn(3).getInt64();
    if (confirms) {
      auto it = confirms->find(q.getColumn(0).getInt64());
      g.confirms = it == confirms->end() ? 0 : it->second;
    } else {
      g.confirms = q.getColumn(4).getInt64();
    }
    if (!q.getColumn(5).isNull()) g.last_d = q.getColumn(5).getString();
    out.groups.push_back(std::move(g));
  }
}

void read_spins_by_day(Db& db, AdminCounts& out, const char* sql, const std::string& first, const std::string& last) {
  SQLite::Statement q = statement(db, sql, first, last);
  while (q.executeStep()) {
    const int64_t n = q.getColumn(1).getInt64();
    if (n != 0) out.spins_by_day[q.getColumn(0).getString()] += n;
  }
}

void cut_top(std::vector<std::pair<std::string, int64_t>>& names, int top_n) {
  auto by_count = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const size_t shown = std::min<size_t>(names.size(), static_cast<size_t>(top_n));
  std::partial_sort(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(shown), names.end(), by_count);
  names.resize(shown);
}

}  // namespace

AdminCounts counts_from_tallies(Db& db, const std::string& first, const std::string& last, int top_n) {
  AdminCounts out;
  out.spins = db.execAndGet("SELECT spins FROM tally_mark").getInt64();
  read_spins_by_day(db, out, "SELECT d, spins FROM tally_days WHERE d >= ? AND d <= ?", first, last);
  {
    SQLite::Statement q(db, "SELECT d, confirms FROM tally_days WHERE confirms <> 0");
    while (q.executeStep()) count_day(out, q.getColumn(0).getString(), q.getColumn(1).getInt64(), first, last);
  }
  read_groups(db, out, "SELECT group_id, spins, confirms, last_d FROM tally_groups");
  SQLite::Statement q = statement(
      db, "SELECT name, confirms FROM tally_names WHERE confirms > 0 ORDER BY confirms DESC, name LIMIT ?", top_n);
  while (q.executeStep()) out.top.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt64());
  return out;
}

AdminCounts counts_from_rows(Db& db, const std::string& first, const std::string& last, int top_n) {
  AdminCounts out;
  out.spins = db.execAndGet("SELECT COUNT(*) FROM spins").getInt64();  // counted by pages, not rows
  read_spins_by_day(db, out, "SELECT d, COUNT(*) FROM spins WHERE d >= ? AND d <= ? GROUP BY d", first, last);

  // Every confirmation once per day text, from the visits_by_day index: the
  // total, the days and the weekdays.
  {
    SQLite::Statement q(db, "SELECT d, COUNT(spin_id) FROM visits GROUP BY d");
    while (q.executeStep()) count_day(out, q.getColumn(0).getString(), q.getColumn(1).getInt64(), first, last);
  }

  // Every confirmation once more per group and place, from the
  // visits_by_place index: each group's, and per name over all groups.
  std::map<int64_t, int64_t> by_group;
  std::map<std::string, int64_t> by_name;
  {
    SQLite::Statement q(db, "SELECT group_id, name, COUNT(spin_id) FROM visits GROUP BY group_id, kind, name");
    while (q.executeStep()) {
      const int64_t n = q.getColumn(2).getInt64();
      if (n == 0) continue;
      by_group[q.getColumn(0).getInt64()] += n;
      by_name[q.getColumn(1).getString()] += n;
    }
  }
  // Spins and the last day of a spin per group, from spins_by_group.
  read_groups(db, out,
              "SELECT group_id, COUNT(*) AS spins, NULL AS confirms, MAX(d) AS last_d FROM spins GROUP BY group_id",
              &by_group);
  out.top.assign(by_name.begin(), by_name.end());
  cut_top(out.top, top_n);
  return out;
}

}  // namespace lw
