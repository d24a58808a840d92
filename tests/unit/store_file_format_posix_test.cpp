// The file stays readable both ways between the SQLite compiled into the
// program and Debian's sqlite3 command: a file the command wrote opens and
// migrates here, and a file written here passes the command's integrity
// check and reads back the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "store/db.hpp"
#include "tests/support/temp_db.hpp"

using namespace lw;

namespace {

// What `sqlite3 FILE SQL` prints, with its exit status.
struct Shell {
  int status = -1;
  std::string out;
};
Shell sqlite3_command(const std::string& file, const std::string& sql) {
  std::string cmd = "sqlite3 '" + file + "' \"" + sql + "\" 2>&1";
  Shell r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

}  // namespace

TEST(FileFormat, DebiansSqliteCommandAndTheProgramReadEachOthersFiles) {
  test::TempDir dir;
  ASSERT_EQ(sqlite3_command(dir.file("probe.db"), "SELECT 1").status, 0)
      << "Debian's sqlite3 command is needed (scripts/install-deps)";

  // Written by the command: an old layout without the category columns,
  // with rows that span several pages.
  std::string old_file = dir.file("old.db");
  Shell made = sqlite3_command(
      old_file,
      "CREATE TABLE groups (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
      "code TEXT NOT NULL UNIQUE, include_new INTEGER NOT NULL DEFAULT 1, "
      "exclude_week INTEGER NOT NULL DEFAULT 1, resp_threshold INTEGER NOT NULL DEFAULT 3, "
      "member_edit INTEGER NOT NULL DEFAULT 1, created TEXT NOT NULL);"
      "CREATE TABLE restaurants (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE, name TEXT NOT NULL, "
      "kind TEXT NOT NULL DEFAULT 'meal', memo TEXT NOT NULL DEFAULT '', "
      "active INTEGER NOT NULL DEFAULT 1, UNIQUE (group_id, kind, name));"
      "INSERT INTO groups (name, code, created) VALUES ('점심팟', 'ABCD23', '2026-01-05T12:00:00');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO restaurants (group_id, name, memo) SELECT 1, '식당' || i, printf('%.50c', 'x') FROM n;");
  ASSERT_EQ(made.status, 0) << made.out;
  init_db(old_file);
  {
    Db db = open_db(old_file);
    SQLite::Statement q(db, "SELECT COUNT(*), SUM(category = ''), MAX(name) FROM restaurants WHERE group_id = 1");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt64(), 2000);
    EXPECT_EQ(q.getColumn(1).getInt64(), 2000);
    EXPECT_EQ(q.getColumn(2).getString(), "식당999");
  }

  // Written here: the command finds the file sound and reads the same rows,
  // the migrated one included.
  {
    Db db = open_db(old_file);
    db.exec("BEGIN");
    db.exec("UPDATE restaurants SET category = '한식' WHERE id % 2 = 0");
    db.exec("DELETE FROM restaurants WHERE id > 1500");
    db.exec("COMMIT");
  }
  Shell check =
      sqlite3_command(old_file, "PRAGMA integrity_check; SELECT COUNT(*), SUM(category = '한식') FROM restaurants;");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "ok\n1500|750\n");

  std::string new_file = dir.file("new.db");
  init_db(new_file);
  {
    Db db = open_db(new_file);
    db.exec("INSERT INTO settings (k, v) VALUES ('title', '우리 \"팀\"')");
  }
  check = sqlite3_command(new_file, "PRAGMA integrity_check; SELECT v FROM settings WHERE k = 'title';");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "ok\n우리 \"팀\"\n");
}
