// Round three, played against the server program: one address with no
// rights trying to fill the disk, images on a hostile page opened on the
// installing PC asking for the whole database, and someone who can read the
// data folder. Each must be refused; the figures are printed for the record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "access/admin.hpp"
#include "access/growth.hpp"
#include "access/same_origin.hpp"
#include "groups/list_edit.hpp"
#include "store/settings.hpp"
#include "tests/attack/live_server.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double file_mib(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<double>(n) / (1024 * 1024);
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// A pasted list of places at full length in four-byte characters, names
// unique per list: the most one paste can add.
std::string full_length_paste(int rows, int list) {
  const std::string emoji = "\xF0\x9F\x8D\x9C";
  std::string cat, memo;
  for (int i = 0; i < 20; ++i) cat += emoji;
  for (int i = 0; i < 60; ++i) memo += emoji;
  std::string out;
  for (int r = 0; r < rows; ++r) {
    std::string name = std::to_string(list) + "-" + std::to_string(r);
    for (size_t i = name.size(); i < 30; ++i) name += emoji;
    out += name + "\t식사\t" + cat + "\t" + memo + "\n";
  }
  return out;
}

// Fault 1: before, one address grew the file by 278.7 MB in 4.1 s (200
// groups, each list filled in one paste).
TEST(AttackGrowth, OneAddressWithoutRightsCannotFillTheDisk) {
  LiveServer srv;
  ASSERT_NE(srv.port(), 0);
  ASSERT_NE(set_up_with_group(srv).id, 0);  // one group of 127.0.0.2's already
  const double before = file_mib(srv.db_path());
  Client attacker(srv.port(), "127.0.0.2");
  int created = 0, refused = 0;
  int64_t added = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < 200 && seconds_since(t0) < 120; ++i) {
    HttpResponse g = attacker.post("/api/group", JsonObject{{"name", "쓰레기 " + std::to_string(i)}});
    if (g.status != 200) {
      EXPECT_EQ(g.status, 429) << g.body;
      ++refused;
      continue;
    }
    ++created;
    int64_t id = g.json().get("group_id")->as_int();
    HttpResponse p = attacker.post("/api/g/" + std::to_string(id) + "/paste",
                                   JsonObject{{"text", full_length_paste(static_cast<int>(LIST_MAX), i)}});
    if (p.status == 200)
      added += p.json().get("added")->as_int();
    else
      EXPECT_EQ(p.status, 429) << p.body.substr(0, 300);
  }
  const double grown = file_mib(srv.db_path()) - before;
  EXPECT_EQ(created, GROUP_CREATIONS.max - 1);
  EXPECT_EQ(refused, 200 - created);
  EXPECT_EQ(added, PLACES_ADDED.max);
  EXPECT_LT(grown, 10.0);
  // A colleague at another address is not held up by it.
  Client colleague(srv.port(), "127.0.0.3");
  EXPECT_EQ(colleague.post("/api/group", JsonObject{{"name", "우리 점심"}}).status, 200);
  std::cout << "[ attack   ] 200 groups with full lists from one address: " << created << " made, " << added
            << " places, the file grew " << grown << " MiB in " << seconds_since(t0) << " s\n";
}

// Fault 2: before, 16 images against a 36 MB database took the server to
// 1.03-1.28 GB, each a whole copy of the file in memory.
TEST(AttackCrossSite, ImagesOnAHostilePageGetNoCopyOfTheDatabase) {
  LiveServer srv;
  ASSERT_NE(srv.port(), 0);
  OwnedGroup g = set_up_with_group(srv);
  ASSERT_NE(g.id, 0);
  {
    // About 32 MB of list rows, written straight into the file.
    Db db = open_db(srv.db_path());
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO restaurants (group_id, name, memo) SELECT " +
        std::to_string(g.id) + ", 'big' || i, hex(randomblob(8000)) FROM n");
  }
  const double db_mib = file_mib(srv.db_path());
  const std::string host = "Host: localhost:" + std::to_string(srv.port());
  const std::vector<std::vector<std::string>> pages = {
      {host, "Sec-Fetch-Site: cross-site", "Origin: https://ads.example"},
      {host, "Sec-Fetch-Site: cross-site"},
      {host, "Sec-Fetch-Site: same-site"},
      {host, "Origin: https://ads.example"},
      {"Host: ads.example:" + std::to_string(srv.port())},
  };
  srv.reset_peak();
  std::vector<std::thread> images;
  std::vector<int> statuses(16 * pages.size());
  for (size_t k = 0; k < pages.size(); ++k)
    for (int i = 0; i < 16; ++i)
      images.emplace_back([&, k, i] {
        statuses[k * 16 + i] =
            raw_exchange(srv.port(), request_bytes("GET", "/api/admin/backup", "", pages[k]), "127.0.0.1", 60000)
                .status;
      });
  for (std::thread& t : images) t.join();
  const double peak = srv.peak_mib();
  for (int s : statuses) EXPECT_EQ(s, 403);
  EXPECT_LT(peak, 64.0);
  // Typed into the address bar on the installing PC, the download still works.
  HttpResponse own =
      raw_exchange(srv.port(), request_bytes("GET", "/api/admin/backup", "", {host}), "127.0.0.1", 60000);
  EXPECT_EQ(own.status, 200);
  EXPECT_GT(own.body.size(), 30u << 20);
  std::cout << "[ attack   ] " << statuses.size() << " cross-site backup requests against a " << db_mib
            << " MiB database: all refused, peak " << peak << " MiB\n";
}

// Fault 8: before, the folder was 0755 and its files 0644, and a session
// token read from the file made another address an administrator.
TEST(AttackPrivacy, TheDataFolderIsPrivateAndTheFileHoldsNoWorkingToken) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  {
    LiveServer first(0, data);
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(set_up_with_group(first).id, 0);
  }
  // As an earlier version left it: readable by every account.
  fs::create_directories(data + "/backups");
  fs::copy_file(data + "/ladlewheel.db", data + "/backups/ladlewheel-2026-12-01-daily.db");
  for (const auto& [path, mode] :
       {std::pair{data, 0755}, std::pair{data + "/ladlewheel.db", 0644}, std::pair{data + "/backups", 0755},
        std::pair{data + "/backups/ladlewheel-2026-12-01-daily.db", 0644}})
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;

  LiveServer srv(0, data);
  ASSERT_NE(srv.port(), 0);
  for (const auto& [path, mode] :
       {std::pair{data, 0700u}, std::pair{data + "/ladlewheel.db", 0600u}, std::pair{data + "/backups", 0700u},
        std::pair{data + "/backups/ladlewheel-2026-12-01-daily.db", 0600u}})
    EXPECT_EQ(mode_of(path), mode) << path;

  // A PIN login from one PC; what the file holds opens nothing from another.
  HttpResponse login = raw_exchange(srv.port(),
                                    request_bytes("POST", "/api/admin/login", "{\"pin\": \"4826\"}",
                                                  {"Host: 127.0.0.1:" + std::to_string(srv.port())}),
                                    "127.0.0.2");
  ASSERT_EQ(login.status, 200);
  std::string token;
  for (const auto& [name, value] : login.headers)
    if (name == "Set-Cookie" && value.starts_with("lw_adm=")) token = value.substr(7, 32);
  ASSERT_EQ(token.size(), 32u);
  std::string stored;
  {
    Db db = open_db(srv.db_path());
    stored = db.execAndGet("SELECT token FROM sessions").getString();
  }
  EXPECT_EQ(stored.find(token), std::string::npos);
  auto admin_with = [&](const std::string& cookie) {
    return raw_exchange(srv.port(),
                        request_bytes("GET", "/api/admin", "",
                                      {"Host: 127.0.0.1:" + std::to_string(srv.port()), "Cookie: lw_adm=" + cookie}),
                        "127.0.0.3")
        .status;
  };
  EXPECT_EQ(admin_with(stored), 403);
  EXPECT_EQ(admin_with(stored.substr(0, 32)), 403);
  EXPECT_EQ(admin_with(token), 200);
  std::cout << "[ attack   ] data folder " << std::oct << mode_of(data) << ", database " << mode_of(srv.db_path())
            << std::dec << "; the stored session opens nothing\n";
}

}  // namespace
}  // namespace lw::test
