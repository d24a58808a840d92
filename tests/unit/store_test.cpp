// The database file: schema, migration of older files, settings, time texts.
#include <gtest/gtest.h>

#include <chrono>

#include "store/clock.hpp"
#include "store/db.hpp"
#include "store/settings.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/test_env.hpp"

using namespace lw;

namespace {

std::vector<std::string> columns(Db& db, const std::string& table) {
  std::vector<std::string> out;
  SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?)");
  q.bind(1, table);
  while (q.executeStep()) out.push_back(q.getColumn(0).getString());
  return out;
}

}  // namespace

TEST(Schema, NineTablesInOrderWithCategoryLastThenTheGuessingRecords) {
  // An empty folder: no file yet, so a test can make an old one before init_db sees it.
  test::TempDir dir;
  const std::string path = dir.file("ladlewheel.db");
  init_db(path);
  Db db = open_db(path);
  std::vector<std::string> tables;
  // In a fresh file the rowids of sqlite_master follow creation order, so the list below checks
  // order as well as names. The name filter drops SQLite's own tables, such as the sqlite_sequence
  // that AUTOINCREMENT brings.
  SQLite::Statement q(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
  while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  EXPECT_EQ(tables,
            (std::vector<std::string>{"settings", "sessions", "groups", "members", "restaurants", "spins", "votes",
                                      "visits", "prefs", "throttle", "attendance", "closed_days", "group_rules",
                                      "tally_days", "tally_groups", "tally_names", "tally_mark"}));
  EXPECT_EQ(columns(db, "restaurants"),
            (std::vector<std::string>{"id", "group_id", "name", "kind", "memo", "active", "category"}));
  EXPECT_EQ(columns(db, "spins"),
            (std::vector<std::string>{"id", "group_id", "kind", "name", "d", "ts", "status", "by_uid", "category"}));
  // Foreign key enforcement belongs to the connection and is not stored in the file, so this
  // checks what open_db sets up.
  EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);
}

// A visitor's groups and a group's draws and visits are found through an
// index: read by every page poll, they must not cost a pass over the table.
TEST(Schema, PerRequestLookupsSearchAnIndex) {
  test::TempDir dir;
  const std::string path = dir.file("ladlewheel.db");
  init_db(path);
  Db db = open_db(path);
  for (const char* sql : {
           "SELECT g.id FROM members m JOIN groups g ON g.id = m.group_id WHERE m.uid = 'u' ORDER BY g.id",
           "SELECT id FROM spins WHERE group_id = 1 AND kind = 'meal' AND d = '2024-01-01' ORDER BY id DESC LIMIT 1",
           "SELECT name, d FROM visits WHERE group_id = 1 AND kind = 'meal' AND d >= '2024-01-01' AND d < '2024-01-08'",
           "SELECT id FROM visits WHERE group_id = 1 ORDER BY id DESC LIMIT 30",
       }) {
    // EXPLAIN QUERY PLAN describes the statement without running it, so empty tables are enough
    // here.
    SQLite::Statement plan(db, std::string("EXPLAIN QUERY PLAN ") + sql);
    std::string steps;
    while (plan.executeStep()) steps += plan.getColumn("detail").getString() + "; ";
    // SQLite writes SEARCH for a keyed lookup and SCAN for a walk over a whole table or a whole
    // index; one SCAN in any step of the join fails the query.
    EXPECT_EQ(steps.find("SCAN"), std::string::npos) << sql << " -> " << steps;
  }
}

TEST(Schema, OldFileGainsCategoriesOnceAndKeepsRows) {
  test::TempDir dir;
  const std::string path = dir.file("ladlewheel.db");
  {
    // Opened directly, not through open_db, so the file holds just the old layout. The block
    // closes this connection before init_db migrates the file.
    Db old(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    old.exec(
        "CREATE TABLE groups (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, code TEXT NOT NULL UNIQUE,"
        " include_new INTEGER NOT NULL DEFAULT 1, exclude_week INTEGER NOT NULL DEFAULT 1,"
        " resp_threshold INTEGER NOT NULL DEFAULT 3, member_edit INTEGER NOT NULL DEFAULT 1, created TEXT NOT NULL)");
    old.exec(
        "CREATE TABLE restaurants (id INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER NOT NULL"
        " REFERENCES groups(id) ON DELETE CASCADE, name TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'meal',"
        " memo TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1, UNIQUE (group_id, kind, name))");
    old.exec(
        "CREATE TABLE spins (id INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER NOT NULL REFERENCES groups(id)"
        " ON DELETE CASCADE, kind TEXT NOT NULL, name TEXT NOT NULL, d TEXT NOT NULL, ts TEXT NOT NULL,"
        " status TEXT NOT NULL DEFAULT 'open', by_uid TEXT NOT NULL)");
    // The first AUTOINCREMENT id in an empty table is 1, which the two rows below use as their
    // group_id.
    old.exec("INSERT INTO groups (name, code, created) VALUES ('g', 'ABCDEF', '2024-01-01T12:00:00')");
    old.exec("INSERT INTO restaurants (group_id, name) VALUES (1, '김밥')");
    old.exec(
        "INSERT INTO spins (group_id, kind, name, d, ts, by_uid) VALUES (1, 'meal', '김밥', '2024-01-01', 'x', 'u')");
  }
  init_db(path);
  init_db(path);  // a second start changes nothing
  Db db = open_db(path);
  EXPECT_EQ(columns(db, "restaurants").back(), "category");
  EXPECT_EQ(columns(db, "spins").back(), "category");
  // Six old columns plus one: neither start may drop a column or add a second.
  EXPECT_EQ(columns(db, "restaurants").size(), 7u);
  EXPECT_EQ(db.execAndGet("SELECT category FROM restaurants WHERE name = '김밥'").getString(), "");
  EXPECT_EQ(db.execAndGet("SELECT category FROM spins").getString(), "");
  // The old file had no prefs table, so init_db must also create whole tables, not just add
  // columns.
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'").getInt(), 1);
  // The migration's indexes, and nothing else beside SQLite's own.
  std::vector<std::string> indexes;
  // The UNIQUE constraints bring indexes named sqlite_autoindex_..., which the filter leaves out.
  // Sorting by name keeps the expected list independent of creation order.
  SQLite::Statement q(db,
                      "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  while (q.executeStep()) indexes.push_back(q.getColumn(0).getString());
  EXPECT_EQ(indexes,
            (std::vector<std::string>{"members_by_uid", "spins_by_day", "spins_by_group", "throttle_by_age",
                                      "visits_by_day", "visits_by_group", "visits_by_place", "visits_newest"}));
}

// Opening a current file needs no write lock (so a data folder that cannot
// be written still starts): it goes through while another connection holds
// the lock. The PIN records older files kept among the settings go once, and
// so do the sessions they kept in the clear; sessions kept as digests stay.
TEST(Schema, CurrentFileOpensWithoutTheWriteLockAndOldPinRecordsAndClearSessionsGo) {
  test::TempDir dir;
  const std::string path = dir.file("ladlewheel.db");
  init_db(path);
  // Stands for a stored digest by its form alone: 64 lowercase hex digits.
  const std::string digest(64, 'a');
  {
    Db db = open_db(path);
    db.exec("INSERT INTO settings (k, v) VALUES ('login_fail:10.0.0.1', '3'), ('title', 'x')");
    // Four tokens, one of which may stay: 32 hex digits are too short, 64 capital A's have the
    // wrong case, and 63 a's with a g have the right length but a character that is not hex.
    db.exec("INSERT INTO sessions (token, created) VALUES ('00112233445566778899aabbccddeeff', '2025-01-01'), ('" +
            digest + "', '2025-01-01'), ('" + std::string(64, 'A') + "', '2025-01-01'), ('" + std::string(63, 'a') +
            "g', '2025-01-01')");
  }
  init_db(path);
  Db db = open_db(path);
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM settings WHERE k LIKE 'login_fail:%'").getInt(), 0);
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM settings WHERE k = 'title'").getInt(), 1);
  // group_concat joins all tokens with commas, so equality with the digest shows both that it
  // survived and that no other row did.
  EXPECT_EQ(db.execAndGet("SELECT group_concat(token) FROM sessions").getString(), digest);
  // IMMEDIATE takes the write lock now rather than at the first write, so any write init_db tried
  // on its own connection would find the file locked.
  db.exec("BEGIN IMMEDIATE");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(init_db(path));
  // Catches an open that does not throw but spends its time waiting for the lock.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  db.exec("ROLLBACK");
}

TEST(Settings, DefaultThenUpsert) {
  test::TempDir dir;
  const std::string path = dir.file("ladlewheel.db");
  init_db(path);
  Db db = open_db(path);
  EXPECT_EQ(get_set(db, "title"), "");
  // The fallback is only returned, not stored; the row count at the end would otherwise still
  // allow it, but the later writes to the same key must replace, not add.
  EXPECT_EQ(get_set(db, "title", "라들휠"), "라들휠");
  put_set(db, "title", "점심");
  put_set(db, "title", "저녁");
  EXPECT_EQ(get_set(db, "title", "라들휠"), "저녁");
  // Two writes to one key leave one row, holding the second value.
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM settings").getInt(), 1);
}

TEST(WriteTransaction, DroppedWithoutCommitLeavesFileUnchanged) {
  test::TempDir dir;
  const std::string path = dir.file("ladlewheel.db");
  init_db(path);
  {
    Db db = open_db(path);
    // Declared after db, so it is destroyed first, while the connection it must roll back on is
    // still open.
    WriteTx tx(db);
    put_set(db, "a", "1");
  }
  {
    Db db = open_db(path);
    WriteTx tx(db);
    put_set(db, "b", "2");
    tx.commit();
  }
  Db db = open_db(path);
  // The fallback "none" tells a missing key from one stored with an empty value.
  EXPECT_EQ(get_set(db, "a", "none"), "none");
  EXPECT_EQ(get_set(db, "b"), "2");
}

TEST(TimeTexts, DayAndTimestampWithAndWithoutFraction) {
  LocalTime t{2024, 3, 5, 7, 8, 9, 0};
  EXPECT_EQ(day_text(t), "2024-03-05");
  EXPECT_EQ(timestamp_text(t), "2024-03-05T07:08:09");
  // The fraction is padded to six digits: 1234 microseconds give .001234, where unpadded digits
  // would read as .1234. With zero microseconds, as above, the point goes too.
  t.micro = 1234;
  EXPECT_EQ(timestamp_text(t), "2024-03-05T07:08:09.001234");
  // The largest fraction must not round up into the next second.
  t.micro = 999999;
  EXPECT_EQ(timestamp_text(t), "2024-03-05T07:08:09.999999");
  // The real time is unknown here, so only the day's length and its agreement with the timestamp
  // are checked.
  Moment m = current_moment(PcClock{});
  EXPECT_EQ(m.today.size(), 10u);
  EXPECT_EQ(m.now.substr(0, 10), m.today);
}

// On a fixed clock the request times are its time, moved when it is set;
// the PC's clock goes on counting beside it.
TEST(TimeTexts, AFixedClockGivesItsTimeAndLeavesThePcsClock) {
  test::FixedClock fixed(LocalTime{1999, 12, 31, 23, 59, 59, 500});
  Moment m = current_moment(fixed);
  EXPECT_EQ(m.today, "1999-12-31");
  EXPECT_EQ(m.now, "1999-12-31T23:59:59.000500");
  fixed.set(LocalTime{2000, 1, 1, 0, 0, 0, 0});
  EXPECT_EQ(current_moment(fixed).now, "2000-01-01T00:00:00");
  // Compares years only, and so relies on the machine's own clock not standing in 2000.
  EXPECT_NE(current_moment(PcClock{}).today.substr(0, 4), "2000");
}
