// The administrator's copies through HTTP: the download, the automatic
// copies over a month of days, restoring a deleted group, the files a
// restore refuses, and who may do any of it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "access/admin.hpp"
#include "base/fs_path.hpp"
#include "store/backup.hpp"
#include "store/clock.hpp"
#include "store/settings.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

namespace fs = std::filesystem;

LocalTime at(int day, int hour, int minute = 0) { return LocalTime{2026, 12, day, hour, minute, 0, 0}; }

class Backups : public ::testing::Test {
 protected:
  void SetUp() override { srv.mark_setup_done(); }

  std::string dir() const { return srv.data_dir() + "/backups"; }
  std::set<std::string> files() const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(utf8_path(dir()), ec)) out.insert(path_utf8(e.path().filename()));
    return out;
  }
  // A write of the kind any visitor makes.
  void write(Client& c) { ASSERT_EQ(c.post("/api/view", JsonObject{{"view", "slot"}}).status, 200); }
  void add_place(int64_t gid, const std::string& name) {
    HttpResponse r = admin.post("/api/g/" + std::to_string(gid) + "/add", JsonObject{{"name", name}});
    ASSERT_EQ(r.status, 200) << r.body;
  }
  Json backups() {
    HttpResponse r = admin.get("/api/admin/backups");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }

  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at(1, 9));
  TestServer srv{TestEnv{clock}};
  Client admin{srv, "127.0.0.1"};
  Client lan{srv, "127.0.0.2"};
};

TEST_F(Backups, EveryBackupRouteIsTheAdministratorsAlone) {
  make_group(admin);
  srv.wait_for_copies();
  const std::string copy = *files().begin();
  struct Case {
    std::string method, target, body, message;
  };
  const std::vector<Case> cases{
      {"GET", "/api/admin/backup", "", "관리자만 볼 수 있습니다"},
      {"GET", "/api/admin/backups", "", "관리자만 볼 수 있습니다"},
      {"POST", "/api/admin/restore?name=" + copy, "", "관리자만 되돌릴 수 있습니다"},
      {"POST", "/api/admin/restore", test::read_bytes(dir() + "/" + copy), "관리자만 되돌릴 수 있습니다"},
  };
  const std::string before = test::read_bytes(srv.db_path());
  for (const Case& c : cases) {
    expect_error(lan.request(c.method, c.target, c.body), 403, c.message);
    // The installing PC's address under a name that is not this server's:
    // a rebinding page, not the administrator.
    HttpResponse r = raw_exchange(
        srv.port(),
        request_bytes(c.method, c.target, c.body, {"Host: lunch.attacker.example:" + std::to_string(srv.port())}));
    EXPECT_EQ(r.status, 403) << c.target;
  }
  EXPECT_EQ(test::read_bytes(srv.db_path()), before);
}

TEST_F(Backups, TheDownloadIsTheDatabaseAsItStands) {
  int64_t gid = make_group(admin, "점심팟");
  add_place(gid, "김밥천국");
  HttpResponse r = admin.get("/api/admin/backup");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(*r.header("Content-Type"), "application/vnd.sqlite3");
  EXPECT_EQ(*r.header("Content-Disposition"), "attachment; filename=\"ladlewheel-2026-12-01.db\"");
  TempDir t;
  test::write_bytes(t.file("copy.db"), r.body);
  Db copy(t.file("copy.db"), SQLite::OPEN_READONLY);
  EXPECT_EQ(copy.execAndGet("PRAGMA integrity_check").getString(), "ok");
  EXPECT_EQ(scalar(copy, "SELECT COUNT(*) FROM restaurants WHERE name = '김밥천국'"), 1);
  // No scratch file stays behind.
  srv.wait_for_copies();  // the day's copy of the group's creation
  for (const std::string& f : files()) EXPECT_TRUE(parse_copy_name(f)) << f;
}

// Members add places as fast as they can while the administrator downloads:
// the download holds every place whose addition was answered before it was
// asked for.
TEST_F(Backups, ADownloadDuringAStormHoldsEveryAnsweredWrite) {
  int64_t gid = make_group(admin, "점심팟");
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<std::string> answered;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      Client c(srv, "127.0.0.1");
      c.set_cookie_header("lw_uid=" + admin.uid());  // the group's owner
      for (int n = 0; !stop && n < 2000; ++n) {
        std::string name = "식당" + std::to_string(w) + "-" + std::to_string(n);
        HttpResponse r = c.post("/api/g/" + std::to_string(gid) + "/add", JsonObject{{"name", name}});
        if (r.status != 200) continue;
        std::lock_guard<std::mutex> lock(mu);
        answered.push_back(name);
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> before;
  {
    std::lock_guard<std::mutex> lock(mu);
    before = answered;
  }
  ASSERT_FALSE(before.empty());
  HttpResponse r = admin.get("/api/admin/backup");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (auto& t : writers) t.join();
  ASSERT_EQ(r.status, 200) << r.body;

  TempDir t;
  test::write_bytes(t.file("copy.db"), r.body);
  Db copy(t.file("copy.db"), SQLite::OPEN_READONLY);
  EXPECT_EQ(copy.execAndGet("PRAGMA integrity_check").getString(), "ok");
  SQLite::Statement has(copy, "SELECT 1 FROM restaurants WHERE name = ?");
  for (const std::string& name : before) {
    has.bind(1, name);
    EXPECT_TRUE(has.executeStep()) << name;
    has.reset();
  }
}

// A month of days: the first write of each day takes that day's copy, later
// writes of the day take none, and the folder ends with exactly the last 14
// days and the last 7 deletions.
TEST_F(Backups, AMonthOfDaysKeepsFourteenDailyCopiesAndSevenDeletions) {
  std::set<std::string> deletions;
  for (int day = 1; day <= 31; ++day) {
    clock->set(at(day, 9));
    write(admin);
    srv.wait_for_copies();
    clock->set(at(day, 9, 5));
    std::set<std::string> once = files();
    write(admin);
    srv.wait_for_copies();
    EXPECT_EQ(files(), once) << "day " << day;
    if (day % 3 == 0) {
      clock->set(at(day, 12));
      int64_t gid = make_group(admin);
      ASSERT_EQ(admin.post("/api/admin/delgroup", JsonObject{{"group_id", gid}}).status, 200);
      deletions.insert(copy_file_name({day_text(at(day, 12)), "1200", CopyKind::Delgroup, 1}));
    }
  }
  std::set<std::string> want;
  for (int day = 18; day <= 31; ++day) want.insert(copy_file_name({day_text(at(day, 9)), "0900", CopyKind::Daily, 1}));
  auto it = deletions.end();
  for (int i = 0; i < 7; ++i) want.insert(*--it);
  EXPECT_EQ(files(), want);

  Json list = backups();
  const JsonArray& copies = list.get("backups")->as_array();
  ASSERT_EQ(copies.size(), 21u);
  EXPECT_EQ(copies[0].get("name")->as_string(), "ladlewheel-2026-12-31T0900.db");
  EXPECT_EQ(copies[0].get("time")->as_string(), "2026-12-31T09:00");
  EXPECT_EQ(copies[0].get("kind")->as_string(), "daily");
  EXPECT_GT(copies[0].get("size")->as_int(), 0);
  EXPECT_EQ(copies[1].get("kind")->as_string(), "delgroup");
  EXPECT_EQ(list.get("keep_daily")->as_int(), 14);
  EXPECT_EQ(list.get("keep_actions")->as_int(), 7);
  EXPECT_TRUE(list.get("failure")->is_null());
}

// Deleting a group and putting the database back to the copy taken right
// before brings the group back with its history; the state that was
// replaced is kept as a copy too. The administrator, signed in by PIN from
// another PC, stays signed in.
TEST_F(Backups, ADeletedGroupComesBackWithItsHistory) {
  {
    Db db = srv.db();
    put_set(db, "pin_hash", hash_pin("2468"));
  }
  ASSERT_EQ(lan.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
  int64_t gid = make_group(admin, "점심팟");
  add_place(gid, "김밥천국");
  {
    Db db = srv.db();
    db.exec("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (" + std::to_string(gid) +
            ", 'meal', '김밥천국', '2026-11-30', 0)");
  }
  clock->set(at(1, 13, 15));
  ASSERT_EQ(lan.post("/api/admin/delgroup", JsonObject{{"group_id", gid}}).status, 200);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups"), 0);

  Json list = backups();
  const Json& newest = list.get("backups")->as_array().at(0);
  EXPECT_EQ(newest.get("name")->as_string(), "ladlewheel-2026-12-01T1315-delgroup.db");
  EXPECT_EQ(newest.get("groups")->as_int(), 1);

  clock->set(at(1, 13, 20));
  HttpResponse r = lan.post_text("/api/admin/restore?name=ladlewheel-2026-12-01T1315-delgroup.db", "");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\": true, \"kept\": \"ladlewheel-2026-12-01T1320-restore.db\"}");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups WHERE id = ?", {gid}), 1);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM visits WHERE group_id = ? AND name = '김밥천국'", {gid}), 1);
  Json state = admin.get("/api/g/" + std::to_string(gid) + "/state").json();
  EXPECT_EQ(state.get("hist")->as_array().size(), 1u);

  list = backups();  // still an administrator
  const Json& kept = list.get("backups")->as_array().at(0);
  EXPECT_EQ(kept.get("name")->as_string(), "ladlewheel-2026-12-01T1320-restore.db");
  EXPECT_EQ(kept.get("kind")->as_string(), "restore");
  EXPECT_EQ(kept.get("groups")->as_int(), 0);

  // The same through an upload of the downloaded copy.
  std::string copy = test::read_bytes(dir() + "/ladlewheel-2026-12-01T1320-restore.db");
  r = lan.post_text("/api/admin/restore", copy);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups"), 0);
}

TEST_F(Backups, FilesThatAreNoDatabaseOfThisSystemChangeNothing) {
  int64_t gid = make_group(admin, "점심팟");
  add_place(gid, "김밥천국");
  srv.wait_for_copies();
  std::string good = admin.get("/api/admin/backup").body;
  std::string damaged = good.substr(0, good.size() / 2);
  TempDir t;
  {
    Db other(t.file("other.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec("CREATE TABLE photos (id INTEGER PRIMARY KEY, path TEXT)");
  }
  struct Case {
    std::string target, body, message;
  };
  const std::vector<Case> cases{
      {"/api/admin/restore", "이름,구분\r\n김밥천국,식사\r\n",
       "라들휠 백업 파일이 아닙니다. ‘지금 백업 내려받기’로 받은 .db 파일을 고르세요"},
      {"/api/admin/restore", damaged, "손상된 데이터베이스 파일입니다"},
      {"/api/admin/restore", test::read_bytes(t.file("other.db")), "라들휠의 데이터베이스가 아닙니다"},
      {"/api/admin/restore", "", "되돌릴 백업 파일을 올려 주세요"},
      {"/api/admin/restore?name=ladlewheel-2026-11-01T0900.db", "", "그런 백업이 없습니다"},
      {"/api/admin/restore?name=..%2Fladlewheel.db", "", "그런 백업이 없습니다"},
      {"/api/admin/restore?name=ladlewheel.db", "", "그런 백업이 없습니다"},
  };
  const std::string before = test::read_bytes(srv.db_path());
  const std::set<std::string> copies = files();
  for (const Case& c : cases) expect_error(admin.post_text(c.target, c.body), 400, c.message);
  EXPECT_EQ(test::read_bytes(srv.db_path()), before);
  EXPECT_EQ(files(), copies);
}

// A copy that cannot be written never fails the write that started it: the
// administrator sees the failure, it is tried again only after a while, and
// it is forgotten once a copy succeeds.
TEST_F(Backups, AFailedCopyIsShownAndTriedAgainLater) {
  test::write_bytes(dir(), "not a folder");  // backups/ cannot be made
  make_group(admin);
  srv.wait_for_copies();
  Json failure = *backups().get("failure");
  ASSERT_TRUE(failure.is_object());
  EXPECT_EQ(failure.get("at")->as_string(), "2026-12-01T09:00:00");
  EXPECT_NE(failure.get("message")->as_string().find("백업 폴더를 만들지 못했습니다"), std::string::npos);

  clock->set(at(1, 9, 5));
  write(admin);
  srv.wait_for_copies();
  EXPECT_EQ(backups().get("failure")->get("at")->as_string(), "2026-12-01T09:00:00");

  fs::remove(utf8_path(dir()));
  clock->set(at(1, 9, 11));
  write(admin);
  srv.wait_for_copies();
  EXPECT_TRUE(backups().get("failure")->is_null());
  EXPECT_EQ(files(), (std::set<std::string>{"ladlewheel-2026-12-01T0911.db"}));
}

}  // namespace
}  // namespace lw::test
