// Restore files crafted against the server program: one whose tables lack
// their keys (which switched the PIN's limits off), one whose index asks for
// a gigabyte per row while it is checked, and one whose schema holds
// objects this program never makes. The first comes back with this
// program's keys; the others are refused in Korean, within a small memory
// bound, and the live database stays byte for byte what it was.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "access/throttle.hpp"
#include "store/db.hpp"
#include "tests/attack/live_server.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// What a refused file may add to the server's peak.
constexpr double CHECK_BOUND_MIB = 40;

class RestoreAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(srv.port(), 0);
    office = set_up_with_group(srv);
    ASSERT_NE(office.id, 0);
  }

  HttpResponse send(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& from_ip = "127.0.0.1") {
    return raw_exchange(srv.port(), request_bytes(method, target, body, {office.host}), from_ip, 60000);
  }
  // The server's own download, as a file to craft from.
  std::string downloaded(const std::string& name) {
    HttpResponse r = send("GET", "/api/admin/backup", "");
    EXPECT_EQ(r.status, 200);
    std::string path = dir.file(name);
    write_bytes(path, r.body);
    return path;
  }

  LiveServer srv;
  OwnedGroup office;
  TempDir dir;
};

TEST_F(RestoreAttack, TablesWithoutKeysKeepThePinLimits) {
  std::string path = downloaded("keyless.db");
  {
    Db db(path, SQLite::OPEN_READWRITE);
    for (const char* t : {"settings", "throttle"}) {
      const std::string table(t);
      db.exec("CREATE TABLE plain AS SELECT * FROM " + table);
      db.exec("DROP TABLE " + table);
      db.exec("ALTER TABLE plain RENAME TO " + table);
    }
  }
  HttpResponse r = send("POST", "/api/admin/restore", read_bytes(path));
  ASSERT_EQ(r.status, 200) << r.body;

  // Wrong PINs from one address: refused, never a server error, and past the
  // free misses each says to wait; then not even the right PIN is looked at.
  std::vector<bool> waits;
  for (int i = 0; i < THROTTLE_FREE_FAILURES + 2; ++i) {
    HttpResponse miss = send("POST", "/api/admin/login", "{\"pin\": \"1111\"}", "127.0.0.2");
    ASSERT_EQ(miss.status, 403) << miss.body;
    waits.push_back(miss.header("Retry-After") != nullptr);
  }
  EXPECT_FALSE(waits.front());
  EXPECT_TRUE(waits.back());
  EXPECT_TRUE(waits[waits.size() - 2]);
  HttpResponse right = send("POST", "/api/admin/login", "{\"pin\": \"4826\"}", "127.0.0.2");
  EXPECT_NE(right.status, 200) << right.body;
  // Settings save as they did.
  HttpResponse saved = send("POST", "/api/admin/settings", "{\"title\": \"다시 점심\"}");
  EXPECT_EQ(saved.status, 200) << saved.body;
  Db db = open_db(srv.db_path());
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('settings') WHERE pk = 1").getInt(), 1);
}

TEST_F(RestoreAttack, SchemaObjectsOfItsOwnAreRefusedWithinTheMemoryBound) {
  // An index whose expression is a gigabyte long for each row, written into
  // the schema after the index was built small (as a crafted file would).
  std::string index = downloaded("index.db");
  {
    Db db(index, SQLite::OPEN_READWRITE);
    db.exec(
        "INSERT INTO prefs (uid, view) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "SELECT printf('u%d', i), 'slot' FROM n");
    db.exec("CREATE INDEX big ON prefs (length(printf('%.*c', 1, 'x')))");
    db.exec("PRAGMA writable_schema = ON");
    db.exec("UPDATE sqlite_schema SET sql = replace(sql, '1, ''x''', '1000000000, ''x''') WHERE name = 'big'");
  }
  std::string view = downloaded("view.db");
  Db(view, SQLite::OPEN_READWRITE).exec("CREATE VIEW everyone AS SELECT * FROM members");
  std::string trigger = downloaded("trigger.db");
  Db(trigger, SQLite::OPEN_READWRITE).exec("CREATE TRIGGER wipe AFTER INSERT ON spins BEGIN DELETE FROM groups; END");

  const std::vector<std::string> refused{index, view, trigger};
  const std::string before = read_bytes(srv.db_path());
  for (const std::string& path : refused) {
    srv.reset_peak();
    const double idle = srv.peak_mib();
    HttpResponse r = send("POST", "/api/admin/restore", read_bytes(path));
    EXPECT_EQ(r.status, 400) << path << ": " << r.body;
    EXPECT_EQ(r.error(), "라들휠의 데이터베이스가 아닙니다") << path;
    const double peak = srv.peak_mib();
    EXPECT_LT(peak - idle, CHECK_BOUND_MIB) << path;
    std::cout << "[ restore  ] " << path.substr(path.rfind('/') + 1) << ": " << r.status << ", peak " << peak
              << " MiB (idle " << idle << " MiB)\n";
  }
  EXPECT_TRUE(read_bytes(srv.db_path()) == before) << "a refused file changed the database";

  // A table of its own is no foreign object: it is left out. Its CHECK asks
  // for the same gigabyte of each row while the file is checked; the lowered
  // length limit keeps that small.
  std::string check = downloaded("check.db");
  {
    Db db(check, SQLite::OPEN_READWRITE);
    db.exec("CREATE TABLE notes (t TEXT CHECK (length(printf('%.*c', 1, 'x')) > 0))");
    db.exec(
        "INSERT INTO notes WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "SELECT 'x' FROM n");
    db.exec("PRAGMA writable_schema = ON");
    db.exec("UPDATE sqlite_schema SET sql = replace(sql, '1, ''x''', '1000000000, ''x''') WHERE name = 'notes'");
  }
  srv.reset_peak();
  const double idle = srv.peak_mib();
  HttpResponse r = send("POST", "/api/admin/restore", read_bytes(check));
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_LT(srv.peak_mib() - idle, CHECK_BOUND_MIB);
  Db db = open_db(srv.db_path());
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'notes'").getInt(), 0);
  std::cout << "[ restore  ] check.db: " << r.status << ", peak " << srv.peak_mib() << " MiB (idle " << idle
            << " MiB)\n";
}

}  // namespace
}  // namespace lw::test
