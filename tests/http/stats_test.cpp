// The two statistics endpoints over HTTP: who may see them and the shape of
// their replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "draw/week.hpp"
#include "store/clock.hpp"
#include "tests/support/additions.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"

namespace lw {
namespace {

using test::Client;
using test::TestServer;

using test::keys;

// Both clients ask the same server for the same path and differ only in their loopback address,
// which alone decides who is refused.
TEST(StatsHttp, AdminStatsAreForAdministratorsOnly) {
  TestServer srv;
  Client visitor(srv, "127.0.0.2");
  auto r = visitor.get("/api/admin/stats");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"관리자만 볼 수 있습니다\"}");

  Client admin(srv, "127.0.0.1");
  // The day is read before and after the request because midnight may pass in between; the last
  // daily entry must match one of the two readings.
  std::string before = current_moment(PcClock{}).today;
  r = admin.get("/api/admin/stats");
  std::string after = current_moment(PcClock{}).today;
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = r.json();
  // The comparison covers order as well as names, so a member that moves within the reply fails
  // the test too.
  EXPECT_EQ(keys(j), (std::vector<std::string>{"ok", "totals", "daily", "weekday", "groups", "top"}));
  EXPECT_EQ(keys(*j.get("totals")),
            (std::vector<std::string>{"groups", "members", "restaurants", "spins", "confirms", "today_spins"}));
  const auto& daily = j.get("daily")->as_array();
  ASSERT_EQ(daily.size(), 14u);
  std::string last = daily.back().get("d")->as_string();
  EXPECT_TRUE(last == before || last == after) << last;
}

// Goes through one group's life in order: refusals first, then a member's view of a drawn and
// voted spin, then the same view after that member leaves. The later figures depend on the rows
// written in the middle.
TEST(StatsHttp, GroupStatsAreForMembersOnly) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv, "127.0.0.2");
  int64_t g = test::make_group(owner, "점심팟", "방장");
  Client friend_(srv, "127.0.0.2");
  auto r = friend_.post("/api/join", JsonObject{{"code", test::group_code(srv, g)}, {"nick", "영희"}});
  ASSERT_EQ(r.status, 200) << r.body;

  const std::string path = "/api/g/" + std::to_string(g) + "/stats";
  const std::string not_member = "{\"ok\": false, \"error\": \"이 그룹의 구성원이 아닙니다\"}";
  Client stranger(srv, "127.0.0.2");
  Client admin(srv, "127.0.0.1");  // an administrator who is not a member is turned away too
  // An existing group, an unused id and a number far too large for int64_t must all give the same
  // 403 and text, so the reply does not reveal which groups exist.
  for (auto& [client, target] :
       std::vector<std::pair<Client*, std::string>>{{&stranger, path},
                                                    {&admin, path},
                                                    {&owner, "/api/g/999/stats"},
                                                    {&owner, "/api/g/99999999999999999999999/stats"}}) {
    r = client->get(target);
    EXPECT_EQ(r.status, 403) << target;
    EXPECT_EQ(r.body, not_member) << target;
  }

  // One spin with a vote from each member, written straight into the file.
  std::string today = current_moment(PcClock{}).today;
  {
    Db db = srv.db();
    SQLite::Statement s(db,
                        "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid) "
                        "VALUES (?, 'meal', '김밥집', ?, ?, 'open', ?)");
    s.bind(1, g);
    s.bind(2, today);
    s.bind(3, today + "T12:00:00");
    s.bind(4, owner.uid());
    s.exec();
    // Read before the votes go in, since each later insert on this connection may replace the last
    // row id.
    int64_t spin_id = db.getLastInsertRowid();
    // The third uid is the friend's with a character added, so it belongs to no member. Three
    // votes are stored, yet the voters below must list two people with one vote each.
    for (const std::string& uid : {owner.uid(), friend_.uid(), friend_.uid() + "0"}) {
      SQLite::Statement v(db, "INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, 1)");
      v.bind(1, spin_id);
      v.bind(2, uid);
      v.exec();
    }
  }

  r = friend_.get(path);
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = r.json();
  // Members added to the reply later are taken off its end first, so this list stays exact without
  // naming them.
  EXPECT_EQ(keys(test::without_additions(j)),
            (std::vector<std::string>{"ok", "spins", "confirms", "rate", "members", "unvisited", "top", "cats", "weeks",
                                      "voters"}));
  EXPECT_EQ(*j.get("spins"), Json(1));
  EXPECT_EQ(*j.get("members"), Json(2));
  const auto& weeks = j.get("weeks")->as_array();
  ASSERT_EQ(weeks.size(), 8u);
  // The eight weeks run up to the current one, so the last key is that of the day the spin was
  // written for.
  EXPECT_EQ(weeks.back().get("w")->as_string(), week_key(today));
  EXPECT_EQ(to_json(*j.get("voters")), "[{\"nick\": \"방장\", \"n\": 1}, {\"nick\": \"영희\", \"n\": 1}]");

  // Once a member has left, the door is shut and the votes no longer count.
  r = friend_.post("/api/g/" + std::to_string(g) + "/leave", JsonObject{});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(friend_.get(path).status, 403);
  r = owner.get(path);
  ASSERT_EQ(r.status, 200) << r.body;
  // The owner's entry stays at 1 while the friend's disappears, which shows that votes are matched
  // against present membership.
  EXPECT_EQ(to_json(*r.json().get("voters")), "[{\"nick\": \"방장\", \"n\": 1}]");
}

}  // namespace
}  // namespace lw
