#include "store/group_comeback.hpp"

#include <sqlite3.h>

#include <string_view>

#include "store/statement.hpp"
#include "store/tallies.hpp"

namespace lw {

namespace {

struct Clashed {};

// Copies the rows a query of the copy gives into a table of live, column
// by column; the query's columns are the table's in the order given.
void copy_rows(Db& copy, Db& live, std::string_view select, std::string_view table, std::string_view columns,
               int columns_count, int64_t group_id) {
  SQLite::Statement from = statement(copy, std::string(select), group_id);
  std::string marks;
  for (int i = 0; i < columns_count; ++i) marks += i ? ", ?" : "?";
  SQLite::Statement into(
      live, "INSERT INTO " + std::string(table) + " (" + std::string(columns) + ") VALUES (" + marks + ")");
  while (from.executeStep()) {
    into.reset();
    for (int i = 0; i < columns_count; ++i) {
      SQLite::Column v = from.getColumn(i);
      if (v.isNull())
        into.bind(i + 1);
      else if (v.isInteger())
        into.bind(i + 1, v.getInt64());
      else
        into.bind(i + 1, v.getString());
    }
    try {
      into.exec();
    } catch (const SQLite::Exception& e) {
      // Ids are never reused, so only a database restored from an older copy
      // in between can hold newer rows under the group's ids.
      if ((e.getExtendedErrorCode() & 0xff) == SQLITE_CONSTRAINT) throw Clashed{};
      throw;
    }
  }
}

}  // namespace

ComebackResult bring_group_back(Db& live, const std::string& copy_path, int64_t group_id) {
  ComebackResult r;
  Db copy(copy_path, SQLite::OPEN_READONLY);
  // One read transaction: the rows come from one state of the copy.
  SQLite::Transaction read(copy, SQLite::TransactionBehavior::DEFERRED);

  SQLite::Statement g = statement(copy, "SELECT name, code FROM groups WHERE id = ?", group_id);
  if (!g.executeStep()) {
    r.outcome = Comeback::NotInCopy;
    return r;
  }
  r.name = g.getColumn(0).getString();
  const std::string code = g.getColumn(1).getString();

  SQLite::Statement there = statement(live, "SELECT 1 FROM groups WHERE id = ?", group_id);
  if (there.executeStep()) {
    r.outcome = Comeback::StillThere;
    return r;
  }
  SQLite::Statement taken = statement(live, "SELECT 1 FROM groups WHERE code = ?", code);
  if (taken.executeStep()) {
    r.outcome = Comeback::CodeTaken;
    return r;
  }

  try {
    copy_rows(copy, live,
              "SELECT id, name, code, include_new, exclude_week, resp_threshold, member_edit, created "
              "FROM groups WHERE id = ?",
              "groups", "id, name, code, include_new, exclude_week, resp_threshold, member_edit, created", 8, group_id);
    // In the order they were made, so that the join order stays.
    copy_rows(copy, live, "SELECT group_id, uid, nick, role, joined FROM members WHERE group_id = ? ORDER BY rowid",
              "members", "group_id, uid, nick, role, joined", 5, group_id);
    copy_rows(copy, live,
              "SELECT id, group_id, name, kind, memo, active, category FROM restaurants WHERE group_id = ? "
              "ORDER BY id",
              "restaurants", "id, group_id, name, kind, memo, active, category", 7, group_id);
    copy_rows(copy, live,
              "SELECT id, group_id, kind, name, d, ts, status, by_uid, category FROM spins WHERE group_id = ? "
              "ORDER BY id",
              "spins", "id, group_id, kind, name, d, ts, status, by_uid, category", 9, group_id);
    copy_rows(copy, live,
              "SELECT v.spin_id, v.uid, v.vote FROM votes v JOIN spins s ON s.id = v.spin_id "
              "WHERE s.group_id = ? ORDER BY v.rowid",
              "votes", "spin_id, uid, vote", 3, group_id);
    copy_rows(copy, live,
              "SELECT id, group_id, kind, name, d, spin_id, changed_from FROM visits WHERE group_id = ? ORDER BY id",
              "visits", "id, group_id, kind, name, d, spin_id, changed_from", 7, group_id);
    // The rules, closed days and today's answers came later: an older copy has none.
    if (has_table(copy, "group_rules"))
      copy_rows(copy, live,
                "SELECT group_id, recent_days, lunch_at, confirm_min_likes FROM group_rules WHERE group_id = ?",
                "group_rules", "group_id, recent_days, lunch_at, confirm_min_likes", 4, group_id);
    if (has_table(copy, "closed_days"))
      copy_rows(copy, live,
                "SELECT c.restaurant_id, c.day FROM closed_days c JOIN restaurants r ON r.id = c.restaurant_id "
                "WHERE r.group_id = ? ORDER BY c.rowid",
                "closed_days", "restaurant_id, day", 2, group_id);
    if (has_table(copy, "attendance"))
      copy_rows(copy, live, "SELECT group_id, d, uid, going, seq FROM attendance WHERE group_id = ? ORDER BY rowid",
                "attendance", "group_id, d, uid, going, seq", 5, group_id);
    tally_group(live, group_id);
  } catch (const Clashed&) {
    r.outcome = Comeback::Clash;
  }
  return r;
}

}  // namespace lw
