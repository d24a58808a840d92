// Many visitors drawing, voting and confirming at one group at the same
// moment: every action's checks and writes are served one request after the
// other, so the draw's invariants hold and no request fails on a lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/checks.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

struct Outcome {
  std::string what;  // "spin", "vote", "confirm", "state"
  int status = 0;
  std::string body, error;
};

TEST(DrawConcurrency, SimultaneousSpinsVotesAndConfirmsKeepTheInvariants) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner);
  std::string g = std::to_string(gid);
  {
    Db db = srv.db();
    // One dislike allows a re-draw, so members keep replacing each other's draws.
    db.exec("UPDATE groups SET resp_threshold = 1 WHERE id = " + g);
    for (const char* kind : {"meal", "dessert"})
      for (int i = 0; i < 5; ++i) add_place(db, gid, kind + std::to_string(i), kind);
  }
  const std::string code = group_code(srv, gid);

  // 12 visitors, each in two browser tabs (a copied client keeps the same
  // visitor id), so the same visitor's votes race each other too.
  constexpr int kVisitors = 12, kThreads = 24, kRounds = 6;
  std::vector<Client> tabs;
  for (int i = 0; i < kVisitors; ++i) {
    Client c(srv);
    ASSERT_EQ(c.post("/api/join", JsonObject{{"code", code}, {"nick", "n" + std::to_string(i)}}).status, 200);
    tabs.push_back(c);
  }
  for (int i = 0; i < kVisitors; ++i) tabs.push_back(tabs[i]);
  tabs[0] = owner;  // one manager among them, drawing past the threshold

  std::mutex mu;
  std::vector<Outcome> outcomes;
  std::latch start(kThreads);
  auto worker = [&](int t) {
    Client& me = tabs[t];
    const std::string kind = t % 2 ? "dessert" : "meal";
    const int my_vote = t % 3 == 0 ? -1 : 1;
    const std::string base = "/api/g/" + g + "/";
    std::vector<Outcome> mine;
    auto record = [&](const std::string& what, const HttpResponse& r) {
      mine.push_back({what, r.status, r.body, r.status == 200 ? "" : r.error()});
    };
    start.arrive_and_wait();
    for (int k = 0; k < kRounds; ++k) {
      switch ((t + k) % 3) {
        case 0: record("spin", me.post(base + "spin", JsonObject{{"kind", kind}})); break;
        default: {
          HttpResponse s = me.get(base + "state?kind=" + kind);
          record("state", s);
          if (s.status != 200) break;
          Json st = s.json();
          const Json* spin = st.get("spin");
          int64_t id = spin && spin->is_object() ? spin->get("id")->as_int() : 0;
          record("vote", me.post(base + "vote", JsonObject{{"spin_id", id}, {"vote", my_vote}}));
          record("confirm", me.post(base + "confirm", JsonObject{{"spin_id", id}}));
        }
      }
    }
    std::lock_guard<std::mutex> lock(mu);
    outcomes.insert(outcomes.end(), mine.begin(), mine.end());
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
  for (auto& th : threads) th.join();

  // Every reply is a success or one of the draw's own refusals.
  const std::set<std::string> refusals{"다시 뽑으려면 싫어요가 1개 이상 필요합니다",
                                       "오늘은 이미 확정했습니다",
                                       "투표할 수 없는 상태입니다",
                                       "이미 투표했습니다",
                                       "확정할 수 없는 상태입니다",
                                       "좋아요가 싫어요보다 많아야 확정할 수 있습니다"};
  std::map<std::string, int> successes;
  for (const Outcome& o : outcomes) {
    EXPECT_EQ(o.body.find("데이터베이스 파일을 쓰고 있어"), std::string::npos) << o.what << ": " << o.body;
    ASSERT_TRUE(o.status == 200 || o.status == 400) << o.what << ": " << o.status << " " << o.body;
    if (o.status == 200)
      ++successes[o.what];
    else
      EXPECT_TRUE(refusals.count(o.error)) << o.what << ": " << o.body;
  }
  EXPECT_EQ(successes["state"], static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(),
                                                               [](const Outcome& o) { return o.what == "state"; })));

  Db db = srv.db();
  // At most one open spin per group, kind and day.
  EXPECT_EQ(scalar(db,
                   "SELECT COUNT(*) FROM (SELECT 1 FROM spins WHERE status = 'open' "
                   "GROUP BY group_id, kind, d HAVING COUNT(*) > 1)"),
            0);
  // At most one visit per spin, each for a confirmed spin; at most one
  // confirmation per kind and day.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM (SELECT 1 FROM visits GROUP BY spin_id HAVING COUNT(*) > 1)"), 0);
  EXPECT_EQ(scalar(db,
                   "SELECT COUNT(*) FROM visits v JOIN spins s ON s.id = v.spin_id "
                   "WHERE s.status = 'confirmed'"),
            scalar(db, "SELECT COUNT(*) FROM visits"));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM spins WHERE status = 'confirmed'"),
            scalar(db, "SELECT COUNT(*) FROM visits"));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM (SELECT 1 FROM visits GROUP BY kind, d HAVING COUNT(*) > 1)"), 0);
  // At most one vote per visitor and spin.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM (SELECT 1 FROM votes GROUP BY spin_id, uid HAVING COUNT(*) > 1)"), 0);
  // Every success wrote exactly its row: nothing was half-written or lost.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM spins"), successes["spin"]);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM votes"), successes["vote"]);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM visits"), successes["confirm"]);
  // The load really did draw and vote.
  EXPECT_GT(successes["spin"], 1);
  EXPECT_GT(successes["vote"], 1);
}

}  // namespace
}  // namespace lw::test
