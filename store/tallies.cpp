// The tally tables (see store/tallies.hpp). A group's rows are added to or
// taken out of the counts with the same grouped reads that count the whole
// file again, so the two cannot count differently.
#include "store/tallies.hpp"

#include <optional>
#include <string_view>

#include "base/kinds.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

const char* const TABLES[] = {
    "CREATE TABLE IF NOT EXISTS tally_days ("
    " d TEXT PRIMARY KEY, spins INTEGER NOT NULL, confirms INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS tally_groups ("
    " group_id INTEGER PRIMARY KEY, spins INTEGER NOT NULL, confirms INTEGER NOT NULL, last_d TEXT)",
    "CREATE TABLE IF NOT EXISTS tally_names ("
    " name TEXT PRIMARY KEY, confirms INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS tally_mark ("
    " one INTEGER PRIMARY KEY CHECK (one = 1), spins INTEGER NOT NULL, visits INTEGER NOT NULL)",
};

// What the rows give, per day, group and name. `rows` limits the spins and
// visits read: "group_id = ?1" for one group, "?1 IS NULL" (bound to null)
// for all of them.
std::string days_from_rows(std::string_view rows) {
  const std::string f(rows);
  return "SELECT d, SUM(s) AS spins, SUM(c) AS confirms FROM ("
         "SELECT d, COUNT(*) AS s, 0 AS c FROM spins WHERE " +
         f +
         " GROUP BY d "
         "UNION ALL SELECT d, 0, COUNT(spin_id) FROM visits WHERE " +
         f + " GROUP BY d) GROUP BY d HAVING SUM(s) <> 0 OR SUM(c) <> 0";
}

std::string groups_from_rows(std::string_view rows) {
  const std::string f(rows);
  return "SELECT group_id, SUM(s) AS spins, SUM(c) AS confirms, MAX(last_d) AS last_d FROM ("
         "SELECT group_id, COUNT(*) AS s, 0 AS c, MAX(d) AS last_d FROM spins WHERE " +
         f +
         " GROUP BY group_id "
         "UNION ALL SELECT group_id, 0, COUNT(spin_id), NULL FROM visits WHERE " +
         f + " GROUP BY group_id) GROUP BY group_id HAVING SUM(s) <> 0 OR SUM(c) <> 0";
}

std::string names_from_rows(std::string_view rows) {
  return "SELECT name, COUNT(spin_id) AS confirms FROM visits WHERE " + std::string(rows) +
         " GROUP BY name HAVING COUNT(spin_id) > 0";
}

const char* const ALL_ROWS = "?1 IS NULL";
const char* const GROUP_ROWS = "group_id = ?1";

// The tallies as the tables hold them, in the shape of the reads above.
const char* const DAYS_TALLIED = "SELECT d, spins, confirms FROM tally_days WHERE spins <> 0 OR confirms <> 0";
const char* const GROUPS_TALLIED =
    "SELECT group_id, spins, confirms, last_d FROM tally_groups WHERE spins <> 0 OR confirms <> 0";
const char* const NAMES_TALLIED = "SELECT name, confirms FROM tally_names WHERE confirms <> 0";

// A group's counts added to its row, the later last day kept.
const char* const GROUP_ADDED =
    " ON CONFLICT (group_id) DO UPDATE SET spins = spins + excluded.spins, confirms = confirms + excluded.confirms, "
    "last_d = CASE WHEN last_d IS NULL OR excluded.last_d > last_d THEN excluded.last_d ELSE last_d END";

// Runs sql with ?1 bound to the group (or null: all groups) and ?2, where
// it has one, to sign.
void run_over(Db& db, const std::string& sql, std::optional<int64_t> group_id, int sign) {
  if (sql.find("?2") != std::string::npos)
    run(db, sql, group_id, sign);
  else
    run(db, sql, group_id);
}

// Adds the rows (of one group, or all) to the day and name counts, each
// count times sign; counts that reach zero go.
void add_days_and_names(Db& db, std::optional<int64_t> group_id, int sign) {
  const char* rows = group_id ? GROUP_ROWS : ALL_ROWS;
  run_over(db,
           "INSERT INTO tally_days (d, spins, confirms) SELECT d, ?2 * spins, ?2 * confirms FROM (" +
               days_from_rows(rows) +
               ") WHERE true ON CONFLICT (d) DO UPDATE SET spins = spins + excluded.spins, "
               "confirms = confirms + excluded.confirms",
           group_id, sign);
  run_over(db,
           "INSERT INTO tally_names (name, confirms) SELECT name, ?2 * confirms FROM (" + names_from_rows(rows) +
               ") WHERE true ON CONFLICT (name) DO UPDATE SET confirms = confirms + excluded.confirms",
           group_id, sign);
  if (sign < 0) {
    db.exec("DELETE FROM tally_days WHERE spins = 0 AND confirms = 0");
    db.exec("DELETE FROM tally_names WHERE confirms = 0");
  }
}

void add_groups(Db& db, std::optional<int64_t> group_id) {
  run_over(
      db,
      "INSERT INTO tally_groups (group_id, spins, confirms, last_d) SELECT group_id, spins, confirms, last_d FROM (" +
          groups_from_rows(group_id ? GROUP_ROWS : ALL_ROWS) + ") WHERE true" + GROUP_ADDED,
      group_id, 1);
}

int64_t group_rows(Db& db, const char* table, int64_t group_id) {
  SQLite::Statement q = statement(db, std::string("SELECT COUNT(*) FROM ") + table + " WHERE group_id = ?", group_id);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

void move_mark(Db& db, int64_t spins, int64_t visits) {
  run(db, "UPDATE tally_mark SET spins = spins + ?, visits = visits + ?", spins, visits);
}

void add_day(Db& db, const std::string& d, int spins, int confirms) {
  run(db,
      "INSERT INTO tally_days (d, spins, confirms) VALUES (?, ?, ?) ON CONFLICT (d) DO UPDATE "
      "SET spins = spins + excluded.spins, confirms = confirms + excluded.confirms",
      d, spins, confirms);
}

// last_d, when given, is a day of one of the spins added.
void add_group(Db& db, int64_t group_id, int spins, int confirms, const std::optional<std::string>& last_d) {
  run(db, std::string("INSERT INTO tally_groups (group_id, spins, confirms, last_d) VALUES (?, ?, ?, ?)") + GROUP_ADDED,
      group_id, spins, confirms, last_d);
}

void add_name(Db& db, const std::string& name, int n) {
  run(db,
      "INSERT INTO tally_names (name, confirms) VALUES (?, ?) "
      "ON CONFLICT (name) DO UPDATE SET confirms = confirms + excluded.confirms",
      name, n);
}

// Whether the two reads give different rows (in either direction).
bool differ(Db& db, const std::string& a, const std::string& b) {
  SQLite::Statement q = statement(db,
                                  "SELECT EXISTS (SELECT * FROM (" + a + ") EXCEPT SELECT * FROM (" + b +
                                      ")) OR EXISTS (SELECT * FROM (" + b + ") EXCEPT SELECT * FROM (" + a + "))",
                                  nullptr);
  q.executeStep();
  return q.getColumn(0).getInt() != 0;
}

// All at once or not at all; inside the caller's transaction when it has one.
void rebuild(Db& db) {
  db.exec("SAVEPOINT tally_rebuild");
  try {
    for (const char* t : {"tally_days", "tally_groups", "tally_names", "tally_mark"})
      db.exec(std::string("DELETE FROM ") + t);
    add_days_and_names(db, std::nullopt, 1);
    add_groups(db, std::nullopt);
    db.exec(
        "INSERT INTO tally_mark (one, spins, visits) SELECT 1, (SELECT COUNT(*) FROM spins), "
        "(SELECT COUNT(*) FROM visits)");
  } catch (...) {
    try {
      db.exec("ROLLBACK TO tally_rebuild");
      db.exec("RELEASE tally_rebuild");
    } catch (...) {
      // The connection is left as the failure left it; the caller's error says why.
    }
    throw;
  }
  db.exec("RELEASE tally_rebuild");
}

}  // namespace

void create_tally_tables(Db& db) {
  for (const char* sql : TABLES) db.exec(sql);
}

void tally_spin(Db& db, int64_t group_id, const std::string& d) {
  add_day(db, d, 1, 0);
  add_group(db, group_id, 1, 0, d);
  move_mark(db, 1, 0);
}

void tally_confirm(Db& db, int64_t group_id, const std::string& name, const std::string& d) {
  add_day(db, d, 0, 1);
  add_group(db, group_id, 0, 1, std::nullopt);
  add_name(db, name, 1);
  move_mark(db, 0, 1);
}

void tally_rename(Db& db, const std::string& from, const std::string& to) {
  if (from == to) return;
  add_name(db, from, -1);
  add_name(db, to, 1);
  db.exec("DELETE FROM tally_names WHERE confirms = 0");
}

void untally_group(Db& db, int64_t group_id) {
  add_days_and_names(db, group_id, -1);
  run(db, "DELETE FROM tally_groups WHERE group_id = ?", group_id);
  move_mark(db, -group_rows(db, "spins", group_id), -group_rows(db, "visits", group_id));
}

void tally_group(Db& db, int64_t group_id) {
  add_days_and_names(db, group_id, 1);
  add_groups(db, group_id);
  move_mark(db, group_rows(db, "spins", group_id), group_rows(db, "visits", group_id));
}

bool tallies_fresh(Db& db) {
  // Row counts move with every draw, visit and group deletion; a deleted
  // group's draws made up for by new ones leave its counts behind; a renamed
  // visit leaves one confirmation of NEW_NAME fewer, counted from the
  // visits_by_place index group by group and kind by kind.
  SQLite::Statement q(db,
                      "SELECT EXISTS (SELECT 1 FROM tally_mark WHERE spins = (SELECT COUNT(*) FROM spins) "
                      "AND visits = (SELECT COUNT(*) FROM visits)) "
                      "AND NOT EXISTS (SELECT 1 FROM tally_groups t WHERE NOT EXISTS "
                      "(SELECT 1 FROM groups g WHERE g.id = t.group_id)) "
                      "AND COALESCE((SELECT confirms FROM tally_names WHERE name = ?1), 0) = "
                      "(SELECT COUNT(v.spin_id) FROM groups g CROSS JOIN (SELECT 'meal' AS kind UNION ALL "
                      "SELECT 'dessert') k CROSS JOIN visits v ON v.group_id = g.id AND v.kind = k.kind "
                      "AND v.name = ?1)");
  bind_values(q, NEW_NAME);
  q.executeStep();
  return q.getColumn(0).getInt() != 0;
}

bool settle_tallies(Db& db) {
  if (tallies_fresh(db) && !differ(db, days_from_rows(ALL_ROWS), DAYS_TALLIED) &&
      !differ(db, groups_from_rows(ALL_ROWS), GROUPS_TALLIED) && !differ(db, names_from_rows(ALL_ROWS), NAMES_TALLIED))
    return false;
  rebuild(db);
  return true;
}

}  // namespace lw
