// Copies of the database: their names, what retention keeps, a copy taken
// while others write, and which files may replace the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "store/backup.hpp"
#include "store/backup_check.hpp"
#include "store/restore.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/temp_dir.hpp"

namespace lw {
namespace {

namespace fs = std::filesystem;

// Checks copies of the database from their file names to their use as a replacement. Names must
// survive a round trip through copy_file_name and parse_copy_name, and retention is judged from
// names alone. The copy and replacement tests run writer threads that note a row only after its
// commit, then look for the noted rows in the resulting files. make_ours builds a valid database
// that other tests damage or alter in one way each, and refusal() turns the verdict of
// check_candidate into a string, empty when the file is accepted.
TEST(CopyNames, OnlyTheNamesCopiesAreGivenAreRead) {
  for (const CopyName& n :
       {CopyName{"2026-12-21", "0930", CopyKind::Daily, 1}, CopyName{"2026-12-21", "0930", CopyKind::Delgroup, 1},
        CopyName{"2026-01-02", "2359", CopyKind::Restore, 12}}) {
    // Compared through the name built again from the parsed parts, so a field lost in parsing
    // shows up as a different name.
    auto back = parse_copy_name(copy_file_name(n));
    ASSERT_TRUE(back) << copy_file_name(n);
    EXPECT_EQ(copy_file_name(*back), copy_file_name(n));
  }
  // A daily copy carries no kind word, and the number 1 is left out; the next line shows that 2 is
  // written.
  EXPECT_EQ(copy_file_name({"2026-12-21", "0930", CopyKind::Daily, 1}), "ladlewheel-2026-12-21T0930.db");
  EXPECT_EQ(copy_file_name({"2026-12-21", "0930", CopyKind::Delgroup, 2}), "ladlewheel-2026-12-21T0930-delgroup-2.db");
  // Each name breaks one rule, such as a path part, a three-digit time, a blank for the T, a
  // number with a leading zero or an unknown kind.
  for (const char* bad :
       {"ladlewheel.db", "../ladlewheel-2026-12-21T0930.db", "ladlewheel-2026-12-21T0930.db/x",
        "ladlewheel-2026-12-21T093.db", "ladlewheel-2026-12-21 0930.db", "ladlewheel-2026-12-21T0930-delgroup-01.db",
        "ladlewheel-2026-12-21T0930-1.db", "ladlewheel-2026-12-21T0930-other.db", "ladlewheel-2026-12-21T0930.db.part",
        "ladlewheel-2026-12-21T0930.sqlite"})
    EXPECT_FALSE(parse_copy_name(bad)) << bad;
}

TEST(Retention, NewestOfFourteenDaysAndSevenActionsStay) {
  // These two are not names of copies, so retention must leave them out of its answer.
  std::vector<std::string> names{"notes.txt", "ladlewheel.db"};
  std::set<std::string> kept;
  for (int day = 1; day <= 30; ++day) {
    char d[16];
    std::snprintf(d, sizeof d, "2026-12-%02d", day);
    // Start-up in the morning, a restart in the afternoon: the later is the day's.
    names.push_back(copy_file_name({d, "0800", CopyKind::Daily, 1}));
    names.push_back(copy_file_name({d, "1700", CopyKind::Daily, 1}));
    // The last name pushed is the 17:00 one. Days 17 to 30 are the newest fourteen, so the 08:00
    // copies of those days must go too.
    if (day > 16) kept.insert(names.back());
    if (day % 3 == 0) names.push_back(copy_file_name({d, "1200", CopyKind::Delgroup, 1}));
  }
  // Two actions in one minute, on the last day.
  names.push_back(copy_file_name({"2026-12-30", "1800", CopyKind::Restore, 1}));
  // With the ten copies of days 3, 6 and so on to 30 there are now twelve action copies. Both
  // kinds share one limit of seven: the two of 18:00, then days 30, 27, 24, 21 and 18. Daily
  // copies do not use up that limit.
  names.push_back(copy_file_name({"2026-12-30", "1800", CopyKind::Delgroup, 2}));
  for (const char* n : {"ladlewheel-2026-12-30T1800-delgroup-2.db", "ladlewheel-2026-12-30T1800-restore.db",
                        "ladlewheel-2026-12-30T1200-delgroup.db", "ladlewheel-2026-12-27T1200-delgroup.db",
                        "ladlewheel-2026-12-24T1200-delgroup.db", "ladlewheel-2026-12-21T1200-delgroup.db",
                        "ladlewheel-2026-12-18T1200-delgroup.db"})
    kept.insert(n);

  std::vector<std::string> gone = names_past_retention(names);
  std::set<std::string> left(names.begin(), names.end());
  for (const std::string& g : gone) left.erase(g);
  left.erase("notes.txt");
  left.erase("ladlewheel.db");
  EXPECT_EQ(left, kept);
  EXPECT_EQ(std::count(gone.begin(), gone.end(), "notes.txt"), 0);
  EXPECT_EQ(std::count(gone.begin(), gone.end(), "ladlewheel.db"), 0);
}

// Past their number, copies go oldest first while together they exceed the
// size bound or leave the disk below its floor; the newest of each kind
// stays even when it alone breaks a bound, and other files are never gone.
TEST(Retention, SizeAndFreeSpaceBoundWhatIsKept) {
  const std::string d1 = "ladlewheel-2026-12-01T0900.db", d2 = "ladlewheel-2026-12-02T0900.db",
                    d3 = "ladlewheel-2026-12-03T0900.db", g1 = "ladlewheel-2026-12-01T1200-delgroup.db",
                    g2 = "ladlewheel-2026-12-02T1200-delgroup.db", r1 = "ladlewheel-2026-12-01T1300-restore.db";
  const std::vector<CopyFile> files{
      {d1, 100}, {d2, 100}, {d3, 100}, {g1, 100}, {g2, 100}, {r1, 100}, {"ladlewheel.db", 5000}};
  struct Case {
    const char* what;
    DiskBounds bounds;
    std::set<std::string> gone;
  };
  const std::vector<Case> cases{
      {"no bound met", {600, 1000, 0}, {}},
      {"total over by one copy", {500, 1000, 0}, {d1}},
      {"total over by three", {300, 1000, 0}, {d1, g1, d2}},
      {"the newest of each kind exceed it alone", {50, 1000, 0}, {d1, g1, d2}},
      {"free space below the floor", {INT64_MAX, 50, 200}, {d1, g1}},
      {"free space far below the floor", {INT64_MAX, 0, 100000}, {d1, g1, d2}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> gone = names_past_retention(files, c.bounds);
    EXPECT_EQ(std::set<std::string>(gone.begin(), gone.end()), c.gone) << c.what;
    EXPECT_EQ(gone.size(), c.gone.size()) << c.what;
  }
}

int64_t count(Db& db, const std::string& sql) { return db.execAndGet(sql).getInt64(); }

// Writers commit rows as fast as they can while the copy is taken: the copy
// passes the integrity check and holds every row committed before it began.
TEST(Copy, TakenDuringWritesHoldsEveryCommittedRow) {
  test::TempDb t;
  t.db().exec("CREATE TABLE ticks (writer INTEGER, n INTEGER)");
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<std::pair<int, int>> acknowledged;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      // Each thread has a connection of its own, so the writers compete for the database's locks
      // as separate users would.
      Db db = open_db(t.path());
      for (int n = 0; !stop && n < 100000; ++n) {
        WriteTx tx(db);
        db.exec("INSERT INTO ticks VALUES (" + std::to_string(w) + ", " + std::to_string(n) + ")");
        tx.commit();
        std::lock_guard<std::mutex> lock(mu);
        // Noted only after the commit, so the list holds no row that could still be rolled back. A
        // row may be committed and not yet listed, which is harmless here.
        acknowledged.emplace_back(w, n);
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::pair<int, int>> before;
  {
    std::lock_guard<std::mutex> lock(mu);
    // Fixed before the copy begins. Rows noted later may or may not be in the copy, so they are
    // not asked for.
    before = acknowledged;
  }
  test::TempDir out;
  std::string name = take_copy(t.path(), out.path(), CopyKind::Daily, LocalTime{2026, 12, 21, 9, 30, 0, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (auto& th : writers) th.join();

  // With no rows noted, the loop below would pass without proving anything.
  ASSERT_FALSE(before.empty());
  Db copy(out.file(name), SQLite::OPEN_READONLY);
  EXPECT_EQ(copy.execAndGet("PRAGMA integrity_check").getString(), "ok");
  SQLite::Statement has(copy, "SELECT 1 FROM ticks WHERE writer = ? AND n = ?");
  for (auto [w, n] : before) {
    has.bind(1, w);
    has.bind(2, n);
    EXPECT_TRUE(has.executeStep()) << w << "/" << n;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    has.reset();
  }
  // At least, not exactly: writers went on between the snapshot and the copy.
  EXPECT_GE(count(copy, "SELECT COUNT(*) FROM ticks"), static_cast<int64_t>(before.size()));
}

// A database of this system with a group and enough list rows to span
// several pages.
std::string make_ours(const test::TempDir& dir, const std::string& name = "ours.db") {
  std::string path = dir.file(name);
  init_db(path);
  Db db = open_db(path);
  WriteTx tx(db);
  db.exec("INSERT INTO groups (name, code, created) VALUES ('점심팟', 'ABCDEF', '2026-12-01T12:00:00')");
  // The rows use group 1, the id the first group gets in a new file. One transaction around them
  // saves 400 separate commits.
  for (int i = 0; i < 400; ++i)
    db.exec("INSERT INTO restaurants (group_id, name, memo) VALUES (1, '식당" + std::to_string(i) + "', '" +
            std::string(50, 'm') + "')");
  tx.commit();
  return path;
}

// The refusal of the file at path, "" when it was rebuilt into path + ".fresh".
std::string refusal(const std::string& path) {
  try {
    rebuild_candidate(path, path + ".fresh");
  } catch (const BadCandidate& bad) {
    return bad.message;
  }
  return "";
}

TEST(Candidate, FilesThatAreNotThisSystemsIntactDatabaseAreRefused) {
  test::TempDir dir;
  const std::string NOT_SQLITE = "라들휠 백업 파일이 아닙니다. ‘지금 백업 내려받기’로 받은 .db 파일을 고르세요";
  const std::string DAMAGED = "손상된 데이터베이스 파일입니다";
  const std::string FOREIGN = "라들휠의 데이터베이스가 아닙니다";

  std::string text = dir.file("text.db");
  test::write_bytes(text, "이름,구분\r\n김밥천국,식사\r\n");
  std::string empty = dir.file("empty.db");
  test::write_bytes(empty, "");
  std::string header_only = dir.file("header.db");
  test::write_bytes(header_only, std::string("SQLite format 3\0", 16) + std::string(84, '\xff'));

  std::string good = make_ours(dir);
  std::string bytes = test::read_bytes(good);
  ASSERT_GT(bytes.size(), 8 * 4096u);
  std::string cut = dir.file("cut.db");
  test::write_bytes(cut, bytes.substr(0, bytes.size() / 2));
  std::string scribbled = dir.file("scribbled.db");
  std::string s = bytes;
  for (size_t i = 3 * 4096; i < 3 * 4096 + 64; ++i) s[i] = '\x5a';
  test::write_bytes(scribbled, s);

  std::string other = dir.file("other.db");
  {
    Db db(other, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
    db.exec("INSERT INTO notes (body) VALUES ('hello')");
  }
  std::string missing_column = make_ours(dir, "missing.db");
  Db(missing_column, SQLite::OPEN_READWRITE).exec("ALTER TABLE visits DROP COLUMN changed_from");
  std::string trigger = make_ours(dir, "trigger.db");
  Db(trigger, SQLite::OPEN_READWRITE).exec("CREATE TRIGGER wipe AFTER INSERT ON visits BEGIN DELETE FROM groups; END");

  // A schema whose expression nests far deeper than any real one: reading it
  // must fail, not overflow the stack.
  std::string deep = make_ours(dir, "deep.db");
  {
    Db db(deep, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA writable_schema = ON");
    std::string sum = "1";
    for (int i = 0; i < 300000; ++i) sum += "+1";
    SQLite::Statement q(db, "UPDATE sqlite_schema SET sql = ? WHERE name = 'prefs'");
    q.bind(1, "CREATE TABLE prefs (uid TEXT PRIMARY KEY, view TEXT NOT NULL CHECK (length(view) < " + sum + "))");
    q.exec();
  }

  // Schema objects this program never makes, each of which would run the
  // file's own code inside the check or the server's statements: an
  // expression index that asks for a gigabyte per row, an index of its own,
  // a view, a generated column.
  auto with = [&](const std::string& name, const std::string& sql) {
    std::string path = make_ours(dir, name);
    Db(path, SQLite::OPEN_READWRITE).exec(sql);
    return path;
  };
  std::string expression_index = with("expr.db", "CREATE INDEX big ON prefs (length(printf('%.*c', 1000000000, 'x')))");
  std::string own_index = with("index.db", "CREATE INDEX by_name ON groups (name)");
  std::string view = with("view.db", "CREATE VIEW v AS SELECT * FROM groups");
  std::string generated = with("generated.db", "ALTER TABLE groups ADD COLUMN g TEXT AS (printf('%.*c', 9, 'x'))");
  // Rows that break this program's keys (a table made without its key).
  std::string duplicates = make_ours(dir, "duplicates.db");
  {
    Db db(duplicates, SQLite::OPEN_READWRITE);
    db.exec("DROP TABLE settings");
    db.exec("CREATE TABLE settings (k TEXT, v TEXT)");
    db.exec("INSERT INTO settings VALUES ('pin_hash', 'a'), ('pin_hash', 'b')");
  }

  const std::vector<std::pair<std::string, std::string>> cases{
      {text, NOT_SQLITE},        {empty, NOT_SQLITE},
      {header_only, DAMAGED},    {cut, DAMAGED},
      {scribbled, DAMAGED},      {other, FOREIGN},
      {missing_column, FOREIGN}, {trigger, FOREIGN},
      {deep, DAMAGED},           {expression_index, FOREIGN},
      {own_index, FOREIGN},      {view, FOREIGN},
      {generated, FOREIGN},      {duplicates, FOREIGN},
  };
  for (const auto& [path, message] : cases) EXPECT_EQ(refusal(path), message) << path;
  EXPECT_EQ(refusal(good), "");
}

// A file of an earlier version is brought to today's layout, and one kept in
// WAL mode comes back in the rollback journal mode the server uses.
TEST(Candidate, OlderAndWalFilesAreBroughtToTheCurrentLayout) {
  test::TempDir dir;
  std::string old = make_ours(dir);
  {
    Db db(old, SQLite::OPEN_READWRITE);
    db.exec("ALTER TABLE restaurants DROP COLUMN category");
    db.exec("PRAGMA journal_mode = WAL");
  }
  EXPECT_EQ(refusal(old), "");
  Db db(old + ".fresh", SQLite::OPEN_READONLY);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_table_info('restaurants') WHERE name = 'category'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM restaurants WHERE category = ''"), 400);
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "delete");
}

// A file whose tables lack their keys gets this program's keys: the PIN's
// guessing records and the settings work as in any database it made.
TEST(Candidate, TablesWithoutTheirKeysComeBackWithThem) {
  test::TempDir dir;
  std::string keyless = make_ours(dir);
  {
    Db db(keyless, SQLite::OPEN_READWRITE);
    db.exec("DROP TABLE settings");
    db.exec("CREATE TABLE settings (k TEXT, v TEXT)");
    db.exec("INSERT INTO settings VALUES ('setup_done', '1')");
    db.exec("DROP TABLE throttle");
    db.exec("CREATE TABLE throttle (k TEXT, failures INTEGER, until INTEGER, last_failure INTEGER)");
  }
  ASSERT_EQ(refusal(keyless), "");
  Db db(keyless + ".fresh", SQLite::OPEN_READONLY);
  for (const char* table : {"settings", "throttle"})
    EXPECT_EQ(count(db, std::string("SELECT COUNT(*) FROM pragma_table_info('") + table + "') WHERE pk = 1"), 1)
        << table;
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM settings WHERE k = 'setup_done'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM restaurants"), 400);
  // Every index this program's migration makes, as in a new file.
  const std::string indexes = "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL";
  init_db(dir.file("new.db"));
  Db made(dir.file("new.db"), SQLite::OPEN_READONLY);
  EXPECT_EQ(count(db, indexes), count(made, indexes));
  EXPECT_GE(count(db, indexes), 4);
}

// While others commit, a replacement loses nothing: every write that
// committed before it is in the copy it keeps, and the database afterwards
// is the candidate plus what committed after.
TEST(Replace, WritesAroundTheReplacementAreInTheCopyOrAfterIt) {
  test::TempDir dir;
  test::TempDb live;
  live.db().exec("CREATE TABLE ticks (writer INTEGER, n INTEGER)");
  std::string candidate = make_ours(dir);
  // The candidate needs this table too; without it each insert after the replacement would fail
  // and none could be counted.
  Db(candidate, SQLite::OPEN_READWRITE).exec("CREATE TABLE ticks (writer INTEGER, n INTEGER)");

  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<std::pair<int, int>> acknowledged;
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&, w] {
      // Opened once and kept, so the same connection writes before and after the replacement.
      Db db = open_db(live.path());
      for (int n = 0; !stop && n < 100000; ++n) {
        try {
          WriteTx tx(db);
          db.exec("INSERT INTO ticks VALUES (" + std::to_string(w) + ", " + std::to_string(n) + ")");
          tx.commit();
        } catch (const SQLite::Exception&) {
          continue;  // the table went away with the old state: not acknowledged
        }
        std::lock_guard<std::mutex> lock(mu);
        acknowledged.emplace_back(w, n);
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string kept, failed;
  try {
    kept = replace_database(live.path(), candidate, dir.file("backups"), LocalTime{2026, 12, 21, 9, 30, 0, 0});
  } catch (const std::exception& e) {
    failed = e.what();
  }
  // Gives the writers time to commit to the new state, which the last count depends on.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (auto& th : writers) th.join();
  ASSERT_EQ(failed, "");

  Db now = open_db(live.path());
  EXPECT_EQ(count(now, "SELECT COUNT(*) FROM groups"), 1);
  EXPECT_EQ(count(now, "SELECT COUNT(*) FROM restaurants"), 400);
  Db copy(dir.file("backups/" + kept), SQLite::OPEN_READONLY);
  EXPECT_EQ(copy.execAndGet("PRAGMA integrity_check").getString(), "ok");
  // The live database had no group, while the candidate has one, so this shows that the copy holds
  // the old state.
  EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM groups"), 0);
  SQLite::Statement in_copy(copy, "SELECT 1 FROM ticks WHERE writer = ? AND n = ?");
  SQLite::Statement in_now(now, "SELECT 1 FROM ticks WHERE writer = ? AND n = ?");
  int lost = 0, after = 0;
  for (auto [w, n] : acknowledged) {
    in_copy.bind(1, w);
    in_copy.bind(2, n);
    in_now.bind(1, w);
    in_now.bind(2, n);
    bool a = in_copy.executeStep(), b = in_now.executeStep();
    // A row from before the replacement is in the copy only, one from after it in the live file
    // only. Only a row found in neither counts as lost.
    lost += !a && !b;
    after += b;
    in_copy.reset();
    in_now.reset();
  }
  EXPECT_EQ(lost, 0);
  EXPECT_GT(after, 0);  // writes went on after the replacement
  EXPECT_EQ(test::file_exists(dir.file("backups/" + kept)), true);
}

}  // namespace
}  // namespace lw
