// A day of office lunch over HTTP: who is coming, who voted, the days a
// place is closed, the group's draw rules (recent days, lunch time, likes
// needed to confirm) and the fairness figures. The clock is pinned to a
// Wednesday, 2026-12-16.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "store/clock.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// The entry a new group's list already holds besides the places a test adds. Tests that compare
// whole lists skip it by this name, and tests that draw switch it off with include_new = 0.
const std::string NEW(NEW_NAME);
const std::string NOT_MEMBER = "이 그룹의 구성원이 아닙니다";
const std::string MANAGER_ONLY = "방장만 바꿀 수 있습니다";
const std::string EDITOR_ONLY = "이 그룹은 방장만 식당을 바꿀 수 있습니다";

// A missing key gives one shared null value, so lookups can be nested without a check at each
// level. Otherwise the result is a reference into obj: when obj is a temporary such as state(kim),
// copy the result into a Json, as the tests do, because a kept reference would outlive the
// response it points into.
const Json& at(const Json& obj, std::string_view key) {
  static const Json none;
  const Json* v = obj.get(key);
  return v ? *v : none;
}

// Strings are taken as they are and other elements as their JSON text. Anything but an array, a
// missing key included, gives an empty vector, so an expected empty list does not by itself prove
// that the key was there.
std::vector<std::string> texts(const Json& arr) {
  std::vector<std::string> out;
  if (arr.is_array())
    for (const Json& v : arr.as_array()) out.push_back(v.is_string() ? v.as_string() : to_json(v));
  return out;
}

// Googletest builds a new fixture for each test, so the server, the clock and the group are never
// shared between tests. The owner creates the group and is its manager; other members come in
// through join(). Settings without a helper here are written straight into the tables with exec(),
// while the behaviour under test goes over HTTP.
class OfficeDay : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟", "철수");
  }

  std::string path(const std::string& what) { return "/api/g/" + std::to_string(gid) + "/" + what; }
  // Gives the bare response, for requests that are meant to be refused; ok() is the variant for
  // steps that must succeed.
  HttpResponse act(Client& c, const std::string& action, Json body) { return c.post(path(action), body); }
  // The body is compared whole, so an action that answers with anything more than the ok flag
  // fails here. That is also why a draw's id and name have to be read from the spins table
  // afterwards. A failed ASSERT leaves only this helper, and the calling test runs on.
  void ok(Client& c, const std::string& action, Json body) {
    HttpResponse r = act(c, action, std::move(body));
    ASSERT_EQ(r.status, 200) << action << ": " << r.body;
    ASSERT_EQ(r.body, "{\"ok\": true}");
  }
  Client join(const std::string& nick) {
    Client c(srv, "127.0.0.2");
    HttpResponse r = c.post("/api/join", JsonObject{{"code", group_code(srv, gid)}, {"nick", nick}});
    EXPECT_EQ(r.status, 200) << r.body;
    return c;
  }
  Json state(Client& c, const std::string& query = "kind=meal") {
    HttpResponse r = c.get(path("state") + "?" + query);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
  // Bypasses the server's own checks. The UPDATE statements passed here have no WHERE and change
  // every group, so they must run before a second group is made if that one is to keep its
  // settings.
  void exec(const std::string& sql) { srv.db().exec(sql); }
  void place(const std::string& name, const std::string& kind = "meal") {
    Db db = srv.db();
    add_place(db, gid, name, kind);
  }
  // The kind is part of the key because a name alone does not say which list is meant. Gives 0
  // when the group has no such entry.
  int64_t place_id(const std::string& name, const std::string& kind = "meal") {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT id FROM restaurants WHERE group_id = ? AND name = ? AND kind = ?");
    q.bind(1, gid);
    q.bind(2, name);
    q.bind(3, kind);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
  }
  // Looks across all groups, so it names the wanted draw only while a single group spins, and only
  // until the next spin.
  int64_t last_spin() { return scalar(srv, "SELECT MAX(id) FROM spins"); }
  // The rules row as "recent_days/lunch_at/confirm_min_likes", "-" when none.
  std::string rules_row() {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT recent_days, lunch_at, confirm_min_likes FROM group_rules WHERE group_id = ?");
    q.bind(1, gid);
    if (!q.executeStep()) return "-";
    // An empty lunch time leaves nothing between the slashes: 3 days, no time and 2 likes read
    // "3//2".
    return q.getColumn(0).getString() + "/" + q.getColumn(1).getString() + "/" + q.getColumn(2).getString();
  }

  // The fixture and the server hold the same clock object, so clock->set() moves the server to
  // another day while it runs. Members are built in the order declared: the clock has to stand
  // before srv, which takes it, and srv before owner, which connects to it.
  std::shared_ptr<FixedClock> clock =
      std::make_shared<FixedClock>(LocalTime{2026, 12, 16, 12, 0, 0, 0});  // a Wednesday
  TestServer srv{TestEnv{clock}};
  Client owner{srv};
  int64_t gid = 0;
};

// ---- who is coming ----

TEST_F(OfficeDay, AttendanceListsTodaysAnswersInTheOrderGiven) {
  // They join in the order 영희, 민수, 지수 but answer in another, so the lists below can only match if
  // they follow the answers and not the joining.
  Client kim = join("영희");
  Client min = join("민수");
  Client lee = join("지수");

  // A false "mine" means either a no or no answer yet; "answered" tells the two apart. Here both
  // are false, while 지수 further down has said no and gets false with true.
  Json fresh = at(state(kim), "attend");
  EXPECT_EQ(to_json(fresh), "{\"going\": [], \"mine\": false, \"out\": [], \"answered\": false}");

  ok(min, "attend", JsonObject{{"going", true}});
  ok(kim, "attend", JsonObject{{"going", true}});
  ok(lee, "attend", JsonObject{{"going", false}});
  ok(owner, "attend", JsonObject{{"going", true}});
  // The same answer again keeps its place; a changed one goes to the end.
  ok(min, "attend", JsonObject{{"going", true}});
  ok(kim, "attend", JsonObject{{"going", false}});
  ok(kim, "attend", JsonObject{{"going", true}});

  // The first round left 민수, 영희, 철수 as going. 민수's repeated yes keeps him first, while 영희's no and
  // new yes put her behind 철수.
  Json a = at(state(kim), "attend");
  EXPECT_EQ(texts(at(a, "going")), (std::vector<std::string>{"민수", "철수", "영희"}));
  EXPECT_EQ(texts(at(a, "out")), (std::vector<std::string>{"지수"}));
  EXPECT_TRUE(at(a, "mine").as_bool());
  EXPECT_TRUE(at(a, "answered").as_bool());
  Json l = at(state(lee), "attend");
  EXPECT_FALSE(at(l, "mine").as_bool());
  EXPECT_TRUE(at(l, "answered").as_bool());

  // A member who leaves is named no more; the next day starts empty.
  ok(min, "leave", JsonObject{});
  EXPECT_EQ(texts(at(at(state(kim), "attend"), "going")), (std::vector<std::string>{"철수", "영희"}));
  clock->set(LocalTime{2026, 12, 17, 9, 0, 0, 0});
  EXPECT_EQ(to_json(at(state(kim), "attend")), "{\"going\": [], \"mine\": false, \"out\": [], \"answered\": false}");
  ok(lee, "attend", JsonObject{{"going", true}});
  // The state could merely hide old rows by their date. One row in the whole table, 지수's from
  // Thursday, shows that Wednesday's are no longer stored.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM attendance"), 1);  // yesterday's answers are gone
}

TEST_F(OfficeDay, AttendanceRefusesStrangersAndAnswersThatAreNoYesOrNo) {
  Client stranger(srv, "127.0.0.2");
  expect_error(act(stranger, "attend", JsonObject{{"going", true}}), 403, NOT_MEMBER);
  const std::string bad = "참석 여부(going)는 true 또는 false로 보내세요";
  // Sent as raw text so that each body reaches the server exactly as written. Only a real JSON
  // boolean passes: 1 and "true" are not converted, unlike the rules, which do read digits in a
  // text.
  for (const char* body : {"{}", "{\"going\": 1}", "{\"going\": \"true\"}", "{\"going\": null}"}) {
    expect_error(owner.post_text(path("attend"), body), 400, bad);
  }
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM attendance"), 0);
}

// ---- who voted ----

TEST_F(OfficeDay, SpinSummaryNamesTheVotersInVotingOrder) {
  place("김밥천국");
  exec("UPDATE groups SET include_new = 0");
  Client kim = join("영희");
  Client min = join("민수");
  Client lee = join("지수");
  ok(owner, "spin", JsonObject{{"kind", "meal"}});
  int64_t id = last_spin();
  // The likes come from 지수 and 영희 and the dislike from 민수. Once 지수 has left, "up" stays 2 but
  // "likes" names 영희 alone, so the counts must not be derived from the lengths of the name lists.
  ok(lee, "vote", JsonObject{{"spin_id", id}, {"vote", 1}});
  ok(min, "vote", JsonObject{{"spin_id", id}, {"vote", -1}});
  ok(kim, "vote", JsonObject{{"spin_id", id}, {"vote", 1}});
  ok(lee, "leave", JsonObject{});  // still counted, no longer named

  Json spin = at(state(kim), "spin");
  EXPECT_EQ(at(spin, "up").as_int(), 2);
  EXPECT_EQ(at(spin, "down").as_int(), 1);
  EXPECT_EQ(at(spin, "mine").as_int(), 1);
  EXPECT_EQ(texts(at(spin, "likes")), (std::vector<std::string>{"영희"}));
  EXPECT_EQ(texts(at(spin, "dislikes")), (std::vector<std::string>{"민수"}));
  // Pins the members and their order; a field added to the spin summary has to be added here as
  // well.
  EXPECT_EQ(keys(spin), (std::vector<std::string>{"id", "name", "category", "status", "ts", "up", "down", "mine",
                                                  "likes", "dislikes"}));
}

// ---- closed days ----

TEST_F(OfficeDay, ClosedDaysAreListedAndKeepTheirPlaceOutOfTodaysPool) {
  exec("UPDATE groups SET include_new = 0");
  place("월요휴무");
  place("수요휴무");
  const int64_t wed = place_id("수요휴무");
  ok(owner, "closed", JsonObject{{"id", place_id("월요휴무")}, {"days", JsonArray{1}}});
  // Days run from 1 for Monday to 7 for Sunday. The list is given unsorted and with 3 twice, and
  // comes back as "[3, 7]": sorted, each day once.
  ok(owner, "closed", JsonObject{{"id", wed}, {"days", JsonArray{7, 3, 3}}});

  Json s = state(owner);
  // The pinned day is number 3, so the place closed on 3 and 7 drops out and the one closed on 1
  // stays. The full list in "rests" still carries both.
  EXPECT_EQ(texts(at(s, "names")), (std::vector<std::string>{"월요휴무"}));
  for (const Json& r : at(s, "rests").as_array()) {
    std::string want = at(r, "name").as_string() == "수요휴무"   ? "[3, 7]"
                       : at(r, "name").as_string() == "월요휴무" ? "[1]"
                                                                 : "[]";
    EXPECT_EQ(to_json(at(r, "closed")), want) << to_json(r);
  }
  // Drawn again and again on a Wednesday, the place closed on Wednesdays never comes up.
  for (int i = 0; i < 12; ++i) ok(owner, "spin", JsonObject{{"kind", "meal"}});
  // If the closed place were still in an even draw between the two, it would stay away from twelve
  // draws only once in 4096 runs.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM spins WHERE name = '수요휴무'"), 0);
}

TEST_F(OfficeDay, APlaceClosedTodayAloneLeavesNothingToDraw) {
  exec("UPDATE groups SET include_new = 0");
  place("수요휴무");
  const int64_t id = place_id("수요휴무");
  ok(owner, "closed", JsonObject{{"id", id}, {"days", JsonArray{3}}});
  // A pool emptied by closed days gets the same answer as a group without places.
  expect_error(act(owner, "spin", JsonObject{{"kind", "meal"}}), 400, "뽑을 식당이 없습니다. 식당을 먼저 등록하세요");
  // An empty list is a valid value that reopens the place on all days, and it leaves no rows
  // behind.
  ok(owner, "closed", JsonObject{{"id", id}, {"days", JsonArray{}}});
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM closed_days"), 0);
  ok(owner, "spin", JsonObject{{"kind", "meal"}});
  // The next day, a Thursday, a Wednesday closing is no reason to leave it out.
  ok(owner, "closed", JsonObject{{"id", id}, {"days", JsonArray{3}}});
  clock->set(LocalTime{2026, 12, 17, 12, 0, 0, 0});
  // The state also shows a draw made the same day among the names. Thursday has none yet, so the
  // name can only come from the pool.
  EXPECT_EQ(texts(at(state(owner), "names")), (std::vector<std::string>{"수요휴무"}));
}

TEST_F(OfficeDay, ClosedDaysRefuseStrangersNonEditorsOtherEntriesAndBadDays) {
  place("김밥천국");
  const int64_t id = place_id("김밥천국");
  Client kim = join("영희");
  Client stranger(srv, "127.0.0.2");
  expect_error(act(stranger, "closed", JsonObject{{"id", id}, {"days", JsonArray{1}}}), 403, NOT_MEMBER);
  exec("UPDATE groups SET member_edit = 0");
  expect_error(act(kim, "closed", JsonObject{{"id", id}, {"days", JsonArray{1}}}), 403, EDITOR_ONLY);
  // Editing is given back before the next checks. Otherwise 영희 would be turned away with 403 and
  // the entry and day checks would not be reached.
  exec("UPDATE groups SET member_edit = 1");

  // Entries that are not listed places of this group.
  Client other(srv, "127.0.0.2");
  int64_t other_gid = make_group(other, "옆팀", "남");
  {
    Db db = srv.db();
    add_place(db, other_gid, "옆집");
  }
  place("폐업");
  ok(owner, "del", JsonObject{{"id", place_id("폐업")}});
  const std::string no_entry = "휴무일을 정할 수 없는 식당입니다";
  // In turn: the built-in entry, a deleted place, an unknown id, a place of another group, an id
  // sent as text, and null. All get one message, so the answer does not reveal that another
  // group's id exists.
  for (Json bad_id : {Json(place_id(NEW)), Json(place_id("폐업")), Json(int64_t{999}),
                      Json(scalar(srv, "SELECT id FROM restaurants WHERE name = '옆집'")), Json("1"), Json()}) {
    expect_error(act(kim, "closed", JsonObject{{"id", bad_id}, {"days", JsonArray{1}}}), 400, no_entry);
  }
  const std::string bad_days = "휴무일은 1(월)~7(일) 요일 번호의 목록으로 보내세요";
  // The last list is refused for its eight entries and not for the repeated 1, since a shorter
  // list with a repeated day is accepted in the test of listed closed days.
  for (Json days : {Json(), Json(int64_t{1}), Json("1,2"), Json(JsonArray{0}), Json(JsonArray{8}),
                    Json(JsonArray{Json("1")}), Json(JsonArray{1.5}), Json(JsonArray{1, 2, 3, 4, 5, 6, 7, 1})}) {
    expect_error(act(kim, "closed", JsonObject{{"id", id}, {"days", days}}), 400, bad_days);
  }
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM closed_days"), 0);
  ok(kim, "closed", JsonObject{{"id", id}, {"days", JsonArray{1, 2, 3, 4, 5, 6, 7}}});
  // One row is stored per closed day, and a place may be closed on all seven.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM closed_days"), 7);
}

// ---- rules ----

TEST_F(OfficeDay, RulesAreTheManagersAndShowInTheGroup) {
  Client kim = join("영희");
  expect_error(act(kim, "rules", JsonObject{{"recent_days", 3}}), 403, MANAGER_ONLY);
  // Before any rule is saved the group shows 0, an empty text and 0.
  Json g = at(state(kim), "group");
  EXPECT_EQ(at(g, "recent_days").as_int(), 0);
  EXPECT_EQ(at(g, "lunch_at").as_string(), "");
  EXPECT_EQ(at(g, "confirm_min_likes").as_int(), 0);

  ok(owner, "rules", JsonObject{{"recent_days", 3}, {"lunch_at", "11:50"}, {"confirm_min_likes", 2}});
  g = at(state(kim), "group");
  EXPECT_EQ(at(g, "recent_days").as_int(), 3);
  EXPECT_EQ(at(g, "lunch_at").as_string(), "11:50");
  EXPECT_EQ(at(g, "confirm_min_likes").as_int(), 2);
  // An absent member keeps its value; texts of digits and whole fractions are read.
  ok(owner, "rules", JsonObject{{"lunch_at", ""}});
  EXPECT_EQ(rules_row(), "3//2");
  // Both values are the upper bounds, 30 days and 20 likes, and are stored as plain integers.
  ok(owner, "rules", JsonObject{{"recent_days", "30"}, {"confirm_min_likes", 20.0}});
  EXPECT_EQ(rules_row(), "30//20");
  ok(owner, "rules", JsonObject{{"recent_days", 0}, {"lunch_at", "00:00"}, {"confirm_min_likes", 0}});
  // Midnight is a real lunch time and is kept apart from the empty text that clears it.
  EXPECT_EQ(rules_row(), "0/00:00/0");
}

TEST_F(OfficeDay, RulesOutOfBoundsAreRefusedAndWriteNothing) {
  // Starts from values other than the defaults, so the comparison at the end would notice a reset
  // as well as a partly saved request.
  ok(owner, "rules", JsonObject{{"recent_days", 2}, {"lunch_at", "12:00"}, {"confirm_min_likes", 1}});
  const std::string days = "최근 제외 일수는 0~30 사이의 정수로 입력하세요";
  const std::string time = "점심 시간은 12:00처럼 시:분으로 입력하거나 비워 두세요";
  const std::string likes = "확정에 필요한 좋아요 수는 0~20 사이의 정수로 입력하세요";
  struct Case {
    JsonObject body;
    std::string error;
  };
  // A null member is refused, while an absent one keeps its value. The time needs two digits on
  // each side of the colon, in plain ASCII, with nothing after it.
  const std::vector<Case> cases = {
      {{{"recent_days", -1}}, days},
      {{{"recent_days", 31}}, days},
      {{{"recent_days", 1.5}}, days},
      {{{"recent_days", "abc"}}, days},
      {{{"recent_days", true}}, days},
      {{{"recent_days", nullptr}}, days},
      {{{"recent_days", 5}, {"lunch_at", "24:00"}}, time},  // the good member is not saved either
      {{{"lunch_at", "12:60"}}, time},
      {{{"lunch_at", "9:00"}}, time},
      {{{"lunch_at", "12:00 "}}, time},
      {{{"lunch_at", "１２:００"}}, time},
      {{{"lunch_at", 1200}}, time},
      {{{"lunch_at", nullptr}}, time},
      {{{"confirm_min_likes", 21}}, likes},
      {{{"confirm_min_likes", -1}}, likes},
      {{{"confirm_min_likes", JsonArray{2}}}, likes},
  };
  for (const Case& c : cases) expect_error(act(owner, "rules", Json(c.body)), 400, c.error);
  EXPECT_EQ(rules_row(), "2/12:00/1");
}

// The pool's rules on visits, each case on the pinned Wednesday 2026-12-16:
// visits on Friday 12-11 (last week, five days ago), Monday 12-14 (this
// week, two days ago) and today.
TEST_F(OfficeDay, RecentDaysAndTheWeekRuleKeepVisitedPlacesOut) {
  exec("UPDATE groups SET include_new = 0");
  // The order of adding matters: the pools below are compared in this order.
  for (const char* n : {"금요일집", "월요일집", "오늘집", "안간집"}) place(n);
  {
    Db db = srv.db();
    add_visit(db, gid, "2026-12-11", "금요일집", "meal", 1);
    add_visit(db, gid, "2026-12-14", "월요일집", "meal", 2);
    add_visit(db, gid, "2026-12-16", "오늘집", "meal", std::nullopt);  // no spin: still a visit
    add_visit(db, gid, "2026-12-15", "안간집", "dessert", 3);          // the other kind counts not
  }
  struct Case {
    int exclude_week, recent_days;
    std::vector<std::string> pool;
  };
  // recent_days counts today as its first day, so N covers today and the N - 1 days before: 1 is
  // 12-16 alone, 3 reaches back to 12-14, and 6 is the first to reach 12-11. The week rule starts
  // on Monday 12-14 and so leaves Friday's place in. With both set, a place is out as soon as
  // either rule hits it.
  const std::vector<Case> cases = {
      {0, 0, {"금요일집", "월요일집", "오늘집", "안간집"}},
      {1, 0, {"금요일집", "안간집"}},
      {0, 1, {"금요일집", "월요일집", "안간집"}},
      {0, 3, {"금요일집", "안간집"}},
      {0, 5, {"금요일집", "안간집"}},  // 12-12 to 12-16
      {0, 6, {"안간집"}},              // 12-11 to 12-16
      {1, 1, {"금요일집", "안간집"}},
      {1, 6, {"안간집"}},
      {1, 30, {"안간집"}},
  };
  for (const Case& c : cases) {
    exec("UPDATE groups SET exclude_week = " + std::to_string(c.exclude_week));
    ok(owner, "rules", JsonObject{{"recent_days", c.recent_days}});
    SCOPED_TRACE("exclude_week " + std::to_string(c.exclude_week) + ", recent_days " + std::to_string(c.recent_days));
    EXPECT_EQ(texts(at(state(owner), "names")), c.pool);
    // The draw reads the pool on its own: every pick is one of it.
    std::set<std::string> allowed(c.pool.begin(), c.pool.end());
    for (int i = 0; i < 6; ++i) {
      ok(owner, "spin", JsonObject{{"kind", "meal"}});
      std::string drawn;
      {
        Db db = srv.db();
        drawn = db.execAndGet("SELECT name FROM spins ORDER BY id DESC LIMIT 1").getString();
      }
      EXPECT_TRUE(allowed.count(drawn)) << drawn;
    }
    exec("DELETE FROM spins");  // the state shows today's draw among the names
  }
}

// ---- a confirmation that waits for likes ----

TEST_F(OfficeDay, ConfirmationWaitsForTheLikesTheGroupAsks) {
  place("김밥천국");
  exec("UPDATE groups SET include_new = 0");
  Client kim = join("영희");
  Client min = join("민수");
  ok(owner, "rules", JsonObject{{"confirm_min_likes", 2}});
  ok(owner, "spin", JsonObject{{"kind", "meal"}});
  const int64_t id = last_spin();
  // No votes: the majority rule answers first.
  expect_error(act(kim, "confirm", JsonObject{{"spin_id", id}}), 400, "좋아요가 싫어요보다 많아야 확정할 수 있습니다");
  ok(kim, "vote", JsonObject{{"spin_id", id}, {"vote", 1}});
  // One like against none passes the majority rule, so now the group's minimum of 2 answers. The
  // message carries both the number required and the present count.
  const std::string wait = "좋아요가 2개 이상이어야 확정할 수 있습니다 (지금 1개)";
  expect_error(act(kim, "confirm", JsonObject{{"spin_id", id}}), 400, wait);
  expect_error(act(owner, "confirm", JsonObject{{"spin_id", id}}), 400, wait);  // the manager too
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM visits"), 0);
  ok(min, "vote", JsonObject{{"spin_id", id}, {"vote", 1}});
  // The second like meets the minimum exactly, so the bound is inclusive, and an ordinary member
  // may confirm.
  ok(kim, "confirm", JsonObject{{"spin_id", id}});
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM visits WHERE spin_id = ?", {id}), 1);
}

// ---- fairness ----

TEST_F(OfficeDay, GroupStatisticsShowHowOftenEachPlaceWasDrawnConfirmedAndDisliked) {
  place("김밥천국");
  place("국밥집");
  place("안뽑힌집");
  place("스타벅스", "dessert");
  {
    Db db = srv.db();
    // Spins are written as rows to set their days and outcomes exactly. The id of this rejected
    // one is kept because both dislikes below hang on it.
    int64_t a = add_spin(db, gid, "2026-12-14", "국밥집", "rejected");
    add_spin(db, gid, "2026-12-15", "국밥집", "confirmed");
    add_spin(db, gid, "2026-12-16", "김밥천국", "confirmed");
    add_spin(db, gid, "2026-12-16", "폐업한집", "rejected");  // no longer listed
    SQLite::Statement v(db, "INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, -1)");
    for (const char* uid : {"aaaaaaaaaaaaaaa1", "aaaaaaaaaaaaaaa2"}) {
      // The statement is reused for both voters and must be reset before new values can be bound.
      v.reset();
      v.bind(1, a);
      v.bind(2, uid);
      v.exec();
    }
  }
  HttpResponse r = owner.get(path("stats"));
  ASSERT_EQ(r.status, 200) << r.body;
  // The most drawn come first, and ties here stand in name order. 국밥집 has 2 draws, one rejected
  // and one confirmed. Places never drawn appear with zeros, and 폐업한집 appears through its spin
  // alone, without a row in the list.
  EXPECT_EQ(to_json(at(r.json(), "fair")),
            "[{\"name\": \"국밥집\", \"kind\": \"meal\", \"drawn\": 2, \"confirmed\": 1, \"disliked\": 2}, "
            "{\"name\": \"김밥천국\", \"kind\": \"meal\", \"drawn\": 1, \"confirmed\": 1, \"disliked\": 0}, "
            "{\"name\": \"폐업한집\", \"kind\": \"meal\", \"drawn\": 1, \"confirmed\": 0, \"disliked\": 0}, "
            "{\"name\": \"스타벅스\", \"kind\": \"dessert\", \"drawn\": 0, \"confirmed\": 0, \"disliked\": 0}, "
            "{\"name\": \"안뽑힌집\", \"kind\": \"meal\", \"drawn\": 0, \"confirmed\": 0, \"disliked\": 0}]");
}

// ---- the list download and import ----

TEST_F(OfficeDay, ListDownloadCarriesClosedDaysAndImportReadsThemBack) {
  place("김밥천국");
  place("국밥집");
  const std::string plain = owner.get(path("list.csv")).body;
  EXPECT_EQ(plain.find("휴무일"), std::string::npos);  // no closed days, no column

  ok(owner, "closed", JsonObject{{"id", place_id("국밥집")}, {"days", JsonArray{1, 3}}});
  HttpResponse csv = owner.get(path("list.csv"));
  ASSERT_EQ(csv.status, 200);
  EXPECT_NE(csv.body.find("설명(선택),휴무일\r\n"), std::string::npos) << csv.body;
  // The days are written as weekday names joined by a comma, which is why the cell has to be
  // quoted: 1 and 3 become "월, 수".
  EXPECT_NE(csv.body.find("국밥집,식사,,,\"월, 수\"\r\n"), std::string::npos) << csv.body;
  EXPECT_NE(csv.body.find("김밥천국,식사,,,\r\n"), std::string::npos) << csv.body;
  HttpResponse xlsx = owner.get(path("list.xlsx"));
  ASSERT_EQ(xlsx.status, 200);

  // Both downloads into fresh groups: the days come back with the places.
  for (const auto& [name, bytes] : {std::pair{"list.csv", csv.body}, std::pair{"list.xlsx", xlsx.body}}) {
    Client other(srv, "127.0.0.2");
    int64_t g2 = make_group(other, "옆팀", "남");
    HttpResponse up = other.post_text("/api/g/" + std::to_string(g2) + "/upload?name=" + name, bytes);
    ASSERT_EQ(up.status, 200) << up.body;
    EXPECT_EQ(up.body, "{\"ok\": true, \"added\": 2, \"skipped\": 0}");
    Db db = srv.db();
    // The LEFT JOIN keeps places without closed days; their NULL turns into the empty end of
    // "김밥천국:". The filter is on the group id because both rounds make a group of the same name.
    SQLite::Statement q(db,
                        "SELECT r.name, group_concat(c.day) FROM restaurants r LEFT JOIN closed_days c "
                        "ON c.restaurant_id = r.id WHERE r.group_id = ? AND r.name <> ? GROUP BY r.id ORDER BY r.name");
    q.bind(1, g2);
    q.bind(2, NEW);
    std::vector<std::string> got;
    while (q.executeStep())
      got.push_back(q.getColumn(0).getString() + ":" + (q.getColumn(1).isNull() ? "" : q.getColumn(1).getString()));
    EXPECT_EQ(got, (std::vector<std::string>{"국밥집:1,3", "김밥천국:"})) << name;
  }
}

TEST_F(OfficeDay, ImportFindsTheClosedDaysColumnByItsHeaderAndRefusesUnreadableDays) {
  // The column anywhere after the name; the others read as without it.
  HttpResponse r = owner.post_text(path("upload?name=a.csv"),
                                   "이름,휴무일,카테고리\n김밥천국,월요일 수,분식\n국밥집,\"토, 일\",\n백반집,,한식\n");
  ASSERT_EQ(r.status, 200) << r.body;
  // Held in a named variable because the loop below walks a reference into it; a temporary would
  // be gone before the first pass.
  Json s = state(owner);
  std::vector<std::string> got;
  for (const Json& e : at(s, "rests").as_array())
    if (at(e, "name").as_string() != NEW)
      got.push_back(at(e, "name").as_string() + "/" + at(e, "category").as_string() + "/" + to_json(at(e, "closed")));
  // The entries come in name order and not in the file's order, which had 김밥천국 first. Days may be
  // full or short weekday names, parted by a space or a comma: "월요일 수" gives 1 and 3.
  EXPECT_EQ(got, (std::vector<std::string>{"국밥집//[6, 7]", "김밥천국/분식/[1, 3]", "백반집/한식/[]"}));

  // A cell that names no weekday refuses the whole file, upload and paste alike.
  const std::string bad = "이름,구분,카테고리,설명,휴무일\n새집,식사,,,매주\n";
  expect_error(
      owner.post_text(path("upload?name=b.csv"), bad), 400,
      "파일을 읽지 못했습니다: 2번째 줄의 휴무일 \u2018매주\u2019을 읽을 수 없습니다 (월, 수처럼 요일로 적으세요)");
  expect_error(act(owner, "paste", JsonObject{{"text", "이름\t휴무일\n새집\t8\n"}}), 400,
               "붙여 넣은 목록을 읽지 못했습니다: 2번째 줄의 휴무일 \u20188\u2019을 읽을 수 없습니다 (월, 수처럼 "
               "요일로 적으세요)");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM restaurants WHERE name = '새집'"), 0);

  // Without the header word in row 0 the column is an ordinary one: the
  // fifth cell is not read, as before.
  EXPECT_EQ(act(owner, "paste", JsonObject{{"text", "한식당,식사,한식,메모,매주\n"}}).status, 200);
  EXPECT_EQ(scalar(srv,
                   "SELECT COUNT(*) FROM closed_days c JOIN restaurants r ON r.id = c.restaurant_id "
                   "WHERE r.name = '한식당'"),
            0);
}

// ---- a group's deletion ----

TEST_F(OfficeDay, DeletingAGroupTakesItsAttendanceClosedDaysAndRulesWithIt) {
  place("김밥천국");
  ok(owner, "closed", JsonObject{{"id", place_id("김밥천국")}, {"days", JsonArray{1, 2}}});
  ok(owner, "attend", JsonObject{{"going", true}});
  ok(owner, "rules", JsonObject{{"recent_days", 2}});
  Client other(srv, "127.0.0.2");
  int64_t kept = make_group(other, "옆팀", "남");
  {
    Db db = srv.db();
    add_place(db, kept, "옆집");
  }
  // Posted directly because act() and ok() build their path from gid, the group about to be
  // deleted.
  HttpResponse k = other.post(
      "/api/g/" + std::to_string(kept) + "/closed",
      JsonObject{{"id", scalar(srv, "SELECT id FROM restaurants WHERE name = '옆집'")}, {"days", JsonArray{5}}});
  ASSERT_EQ(k.status, 200) << k.body;
  Client local(srv, "127.0.0.1");  // the installing PC: an administrator
  HttpResponse r = local.post("/api/admin/delgroup", JsonObject{{"group_id", gid}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM attendance"), 0);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM group_rules"), 0);
  // Three rows existed before, two for the deleted group's place and this one for day 5, so the
  // deletion must go by group and not empty the table.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM closed_days"), 1);  // the other group's
}

}  // namespace
}  // namespace lw::test
