// The draw and the statistics on days chosen by the test: the server runs
// in-process on a clock the test sets and a generator it seeds, so the drawn
// name is known before the request is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/clock.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

LocalTime noon(int year, int month, int day) { return LocalTime{year, month, day, 12, 30, 0, 0}; }

class PinnedDay : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟", "철수");
    // Only the places below are drawn: no new-place entry.
    exec("UPDATE groups SET include_new = 0, exclude_week = 1 WHERE id = " + std::to_string(gid));
  }

  void exec(const std::string& sql) { srv.db().exec(sql); }
  void place(const std::string& name) {
    Db db = srv.db();
    add_place(db, gid, name);
  }
  // A visit on that day: a confirmed draw, or one without a draw (which
  // counts for the week but does not close that day's draw).
  void visit(const std::string& name, const std::string& day, bool confirmed = true) {
    Db db = srv.db();
    add_visit(db, gid, day, name, "meal", confirmed ? std::optional<int64_t>(0) : std::nullopt);
  }
  std::string path(const std::string& what) { return "/api/g/" + std::to_string(gid) + "/" + what; }

  // Spins under each seed and checks the name against the one the same seed
  // picks from the expected pool, in list order. Gives the names drawn.
  std::vector<std::string> expect_draws(const std::vector<std::string>& pool) {
    std::vector<std::string> drawn;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      random->seed(seed);
      const std::string& want = pool.at(random->below(pool.size()));
      random->seed(seed);
      HttpResponse r = owner.post(path("spin"), JsonObject{{"kind", "meal"}});
      EXPECT_EQ(r.status, 200) << r.body;
      Db db = srv.db();
      SQLite::Statement q(db, "SELECT name FROM spins WHERE group_id = ? ORDER BY id DESC LIMIT 1");
      q.bind(1, gid);
      EXPECT_TRUE(q.executeStep());
      drawn.push_back(q.getColumn(0).getString());
      EXPECT_EQ(drawn.back(), want) << "seed " << seed;
    }
    return drawn;
  }

  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(noon(2026, 12, 31));
  std::shared_ptr<SeededRandom> random = std::make_shared<SeededRandom>(1);
  TestServer srv{TestEnv{clock, random}};
  Client owner{srv};
  int64_t gid = 0;
};

TEST_F(PinnedDay, TheSeedDecidesTheDrawAndTheClockItsDay) {
  exec("UPDATE groups SET exclude_week = 0 WHERE id = " + std::to_string(gid));
  for (const char* name : {"하노이", "김밥천국", "국밥집"}) place(name);
  std::vector<std::string> drawn = expect_draws({"하노이", "김밥천국", "국밥집"});
  // Different seeds reach different places, so the seed, not luck, decided.
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), drawn.front()), static_cast<long>(drawn.size()));

  Db db = srv.db();
  SQLite::Statement q(db, "SELECT DISTINCT d, ts FROM spins");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "2026-12-31");
  EXPECT_EQ(q.getColumn(1).getString(), "2026-12-31T12:30:00");
  EXPECT_FALSE(q.executeStep());
  HttpResponse r = owner.get(path("state") + "?kind=meal");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json().get("now")->as_string(), "2026-12-31T12:30:00");
}

// 2026 has 53 ISO weeks: 2026-12-28 (Monday) to 2027-01-03 (Sunday) is one
// week, so a visit on its Monday keeps a place out until the next Monday.
TEST_F(PinnedDay, WeekExclusionFollowsIsoWeeksOverTheYearEnd) {
  for (const char* name : {"가", "나", "다"}) place(name);
  visit("가", "2026-12-28", false);
  visit("나", "2027-01-04", false);
  visit("다", "2026-12-27", false);  // the Sunday before: week 52
  struct Case {
    LocalTime today;
    std::vector<std::string> pool;
  } cases[] = {
      {noon(2026, 12, 27), {"가", "나"}},  // week 52: its own visit keeps 다 out
      {noon(2026, 12, 28), {"나", "다"}},  // week 53 starts
      {noon(2027, 1, 1), {"나", "다"}},    // a new year, the same week
      {noon(2027, 1, 3), {"나", "다"}},    // the week's last day
      {noon(2027, 1, 4), {"가", "다"}},    // week 2027-01: 가 is back, 나 is out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.today.year) + "-" + std::to_string(c.today.month) + "-" +
                 std::to_string(c.today.day));
    clock->set(c.today);
    expect_draws(c.pool);
  }
}

TEST_F(PinnedDay, StatisticsPlaceDaysAndWeeksOverTheYearEnd) {
  for (const char* d : {"2026-12-27", "2026-12-28", "2027-01-03", "2027-01-04"}) visit("가", d);
  clock->set(noon(2027, 1, 1));
  HttpResponse r = owner.get(path("stats"));
  ASSERT_EQ(r.status, 200) << r.body;
  Json group_stats = r.json();
  const JsonArray& weeks = group_stats.get("weeks")->as_array();
  ASSERT_EQ(weeks.size(), 8u);
  std::vector<std::string> keys;
  for (const Json& w : weeks) keys.push_back(w.get("w")->as_string());
  EXPECT_EQ(keys, (std::vector<std::string>{"2026-46", "2026-47", "2026-48", "2026-49", "2026-50", "2026-51", "2026-52",
                                            "2026-53"}));
  EXPECT_EQ(weeks[7].get("n")->as_int(), 2);  // Monday and Sunday of week 53; 01-04 is the next week
  EXPECT_EQ(weeks[6].get("n")->as_int(), 1);

  Client admin(srv, "127.0.0.1");
  r = admin.get("/api/admin/stats");
  ASSERT_EQ(r.status, 200) << r.body;
  Json admin_stats = r.json();
  const JsonArray& daily = admin_stats.get("daily")->as_array();
  ASSERT_EQ(daily.size(), 14u);
  EXPECT_EQ(daily.front().get("d")->as_string(), "2026-12-19");
  EXPECT_EQ(daily.back().get("d")->as_string(), "2027-01-01");
}

// Each server reads its own clock: two servers of one process, on days a
// week apart, and one on the PC's clock, draw and answer on their own days.
TEST(OwnClocks, ServersSideBySideKeepTheirOwnDays) {
  auto year_end = std::make_shared<FixedClock>(noon(2026, 12, 31));
  auto next_week = std::make_shared<FixedClock>(noon(2027, 1, 7));
  TestServer first{TestEnv{year_end}}, second{TestEnv{next_week}}, plain;
  struct Case {
    TestServer& srv;
    std::string day;  // empty: the PC's day
  } cases[] = {{first, "2026-12-31"}, {second, "2027-01-07"}, {plain, ""}};
  for (Case& c : cases) {
    c.srv.mark_setup_done();
    Client owner(c.srv);
    const std::string before = day_text(local_now());
    const int64_t gid = make_group(owner);
    {
      Db db = c.srv.db();
      add_place(db, gid, "김밥천국");
    }
    const std::string g = "/api/g/" + std::to_string(gid) + "/";
    ASSERT_EQ(owner.post(g + "spin", JsonObject{{"kind", "meal"}}).status, 200);
    HttpResponse r = owner.get(g + "state?kind=meal");
    const std::string after = day_text(local_now());
    ASSERT_EQ(r.status, 200) << r.body;
    const std::string now = r.json().get("now")->as_string();
    Db db = c.srv.db();
    SQLite::Statement q(db, "SELECT d FROM spins WHERE group_id = ?");
    q.bind(1, gid);
    ASSERT_TRUE(q.executeStep());
    const std::string spun = q.getColumn(0).getString();
    if (c.day.empty()) {
      // The PC's day, unless midnight passed meanwhile.
      EXPECT_TRUE(spun == before || spun == after) << spun;
      EXPECT_TRUE(now.substr(0, 10) == before || now.substr(0, 10) == after) << now;
    } else {
      EXPECT_EQ(spun, c.day);
      EXPECT_EQ(now, c.day + "T12:30:00");
    }
  }
}

}  // namespace
}  // namespace lw::test
