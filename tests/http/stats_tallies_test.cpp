// The statistics' running tallies after many mixed writes through the real
// endpoints, on days moving forward: draws and re-draws, votes,
// confirmations, renamed visits, groups made, deleted and brought back, and a
// whole-database restore. After every step the tallies must be the rows'
// own, figure for figure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "stats/admin_counts.hpp"
#include "store/clock.hpp"
#include "store/tallies.hpp"
#include "tests/support/print_counts.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace lw {

namespace test {
namespace {

std::string act(int64_t gid, const std::string& name) { return "/api/g/" + std::to_string(gid) + "/" + name; }

class StatsTallies : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    for (int i = 0; i < 3; ++i) new_group();
  }

  // The pinned clock on the test's day, at a minute of its own for every
  // step, so that copies taken by two steps never share a name.
  void tick() {
    ++step;
    const std::chrono::year_month_day ymd{day};
    clock->set(LocalTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day())), 8 + step / 60 % 12, step % 60, 0, 0});
  }
  static std::string text_of(std::chrono::sys_days d) {
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
  }

  void new_group() {
    const int64_t g = make_group(admin, "팀" + std::to_string(live.size() + deleted.size()), "민수");
    ASSERT_EQ(mate.post("/api/join", JsonObject{{"code", group_code(srv, g)}, {"nick", "지은"}}).status, 200);
    for (const char* name : {"김밥천국", "홍콩반점", "카페"})
      ASSERT_EQ(admin.post(act(g, "add"), JsonObject{{"name", name}, {"kind", "meal"}}).status, 200);
    ASSERT_EQ(admin.post(act(g, "add"), JsonObject{{"name", "카페"}, {"kind", "dessert"}}).status, 200);
    live.push_back(g);
  }

  // The copy taken before the group's deletion.
  std::string deletion_copy(int64_t gid) {
    Json list = admin.get("/api/admin/backups").json();
    for (const Json& c : list.get("backups")->as_array()) {
      const Json* g = c.get("group");
      if (g && g->is_object() && g->get("id")->as_int() == gid) return c.get("name")->as_string();
    }
    return "";
  }

  int64_t pick(std::vector<int64_t>& from) { return from[rng() % from.size()]; }
  const char* kind() { return rng() % 3 ? "meal" : "dessert"; }

  void one_step() {
    tick();
    if (live.empty()) return new_group();  // a restored copy may hold none of them
    switch (rng() % 12) {
      case 0:
      case 1: day += std::chrono::days{1 + static_cast<int>(rng() % 3)}; break;
      case 2:
      case 3:
      case 4:  // a draw or a re-draw (the owner manages every group)
        admin.post(act(pick(live), "spin"), JsonObject{{"kind", kind()}});
        break;
      case 5:
      case 6:
      case 7: {  // votes on an open draw and, when the likes win, its confirmation
        std::vector<std::pair<int64_t, int64_t>> open;  // (spin, group)
        {
          Db db = srv.db();  // closed before the requests, which write
          SQLite::Statement q(db, "SELECT id, group_id FROM spins WHERE status = 'open' ORDER BY id");
          while (q.executeStep()) open.emplace_back(q.getColumn(0).getInt64(), q.getColumn(1).getInt64());
        }
        if (open.empty()) break;
        const auto [id, g] = open[rng() % open.size()];
        admin.post(act(g, "vote"), JsonObject{{"spin_id", id}, {"vote", 1}});
        mate.post(act(g, "vote"), JsonObject{{"spin_id", id}, {"vote", rng() % 3 ? 1 : -1}});
        mate.post(act(g, "confirm"), JsonObject{{"spin_id", id}});
        break;
      }
      case 8: {  // a confirmed new place given its real name
        int64_t visit = 0, g = 0;
        {
          Db db = srv.db();  // closed before the request, which writes
          SQLite::Statement q(db, "SELECT id, group_id FROM visits WHERE name = ? AND spin_id IS NOT NULL LIMIT 1");
          q.bind(1, std::string(NEW_NAME));
          if (!q.executeStep()) break;
          visit = q.getColumn(0).getInt64();
          g = q.getColumn(1).getInt64();
        }
        const std::string name = rng() % 2 ? "김밥천국" : "새로 찾은 집" + std::to_string(step % 4);
        HttpResponse r = admin.post(act(g, "rename"), JsonObject{{"visit_id", visit}, {"name", name}});
        ASSERT_EQ(r.status, 200) << r.body;
        break;
      }
      case 9:
        if (live.size() < 2) break;
        {
          const int64_t g = pick(live);
          ASSERT_EQ(admin.post("/api/admin/delgroup", JsonObject{{"group_id", g}}).status, 200);
          std::erase(live, g);
          deleted.push_back(g);
        }
        break;
      case 10:
        if (deleted.empty()) break;
        {
          const int64_t g = pick(deleted);
          HttpResponse r =
              admin.post("/api/admin/restore_group", JsonObject{{"name", deletion_copy(g)}, {"group_id", g}});
          // A newer draw may hold ids the copy's rows had; either way nothing half-done stays.
          if (r.status != 200) break;
          std::erase(deleted, g);
          live.push_back(g);
        }
        break;
      case 11:
        if (live.size() + deleted.size() < 6) new_group();
        break;
    }
  }

  void expect_tallies_are_the_rows() {
    Db db = srv.db();
    ASSERT_TRUE(tallies_fresh(db)) << "step " << step;
    const std::string first = text_of(day - std::chrono::days{13}), last = text_of(day);
    EXPECT_EQ(counts_from_tallies(db, first, last, 10), counts_from_rows(db, first, last, 10)) << "step " << step;
  }

  std::chrono::sys_days day{
      std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{28}}};
  int step = 0;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(LocalTime{2026, 12, 28, 8, 0, 0, 0});
  TestServer srv{TestEnv{clock}};
  Client admin{srv, "127.0.0.1"};
  Client mate{srv, "127.0.0.2"};
  std::vector<int64_t> live, deleted;
  std::mt19937 rng{20270104};
};

TEST_F(StatsTallies, KeepTheRowsFiguresThroughManyMixedWrites) {
  for (int i = 0; i < 240; ++i) {
    one_step();
    expect_tallies_are_the_rows();
    if (HasFatalFailure() || HasFailure()) return;
  }
  // A whole-database restore of a copy taken along the way: the file that
  // replaces the database holds its own rows' tallies.
  srv.wait_for_copies();
  Json list = admin.get("/api/admin/backups").json();
  const JsonArray& copies = list.get("backups")->as_array();
  // A copy from the older half of the list, one that holds groups.
  std::string name;
  for (size_t i = copies.size() / 2; i < copies.size() && name.empty(); ++i)
    if (copies[i].get("groups")->as_int() > 0) name = copies[i].get("name")->as_string();
  ASSERT_FALSE(name.empty());
  tick();
  HttpResponse r = admin.post_text("/api/admin/restore?name=" + name, "");
  ASSERT_EQ(r.status, 200) << r.body;
  expect_tallies_are_the_rows();
  // The groups are now those of the copy.
  std::vector<int64_t> known = live;
  known.insert(known.end(), deleted.begin(), deleted.end());
  live.clear();
  deleted.clear();
  {
    Db db = srv.db();
    for (int64_t g : known) {
      SQLite::Statement q(db, "SELECT 1 FROM groups WHERE id = ?");
      q.bind(1, g);
      (q.executeStep() ? live : deleted).push_back(g);
    }
  }
  for (int i = 0; i < 60; ++i) {
    one_step();
    expect_tallies_are_the_rows();
    if (HasFatalFailure() || HasFailure()) return;
  }
}

}  // namespace
}  // namespace test
}  // namespace lw
