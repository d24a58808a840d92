// The group state snapshot and /api/me, byte for byte, against replies
// recorded in tests/data/state_replies.txt: five visitors and a stranger, every
// kind and category query, an empty group, a bad id, before and after spins,
// votes, a confirmation and a renamed visit, and texts with quotes, backslashes,
// control characters and NULs. The clock is pinned and every random part
// (visitor ids, group codes, the drawn name) is fixed, so the replies are
// the same on every run.
//
// The members added since the recording (attendance, closed days, the
// group's rules, the voters' nicks) are taken out before the comparison:
// they stand after the recorded members, and nothing else may differ.
//
// With LW_RECORD_STATE_REPLIES=1 the test writes the file instead of
// comparing: only for a deliberate change of the replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/clock.hpp"
#include "tests/support/additions.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"
#include "tests/support/recording.hpp"

namespace lw::test {
namespace {

const std::string FIXTURE = std::string(LW_TEST_DATA) + "/state_replies.txt";

// Every query of the snapshot the test asks in each state.
const char* const QUERIES[] = {
    "?kind=meal",
    "",
    "?kind=dessert",
    "?kind=drink",
    "?kind=meal&category=%ED%95%9C%EC%8B%9D",     // 한식
    "?category=+%ED%95%9C%EC%8B%9D",              // " 한식": not trimmed
    "?kind=dessert&category=%EC%B9%B4%ED%8E%98",  // 카페
    "?kind=meal&category=%22q%5C",                // "q\ (no such category)
};

class StateReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    owner.set_cookie_header("lw_uid=00000000000000a1");
    gid = make_group(owner, "점심팟", "철수");
    exec("UPDATE groups SET code = 'ABCD23' WHERE id = " + std::to_string(gid));
    const char* nicks[] = {"영희", "민수\"큰따옴표", "지\\수", "탭\t이"};
    const char* ips[] = {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.1"};  // the last is an administrator
    for (int i = 0; i < 4; ++i) {
      members.emplace_back(srv, ips[i]);
      members.back().set_cookie_header("lw_uid=00000000000000b" + std::to_string(i));
      HttpResponse r = members.back().post("/api/join", JsonObject{{"code", "ABCD23"}, {"nick", nicks[i]}});
      ASSERT_EQ(r.status, 200) << r.body;
    }
    stranger.set_cookie_header("lw_uid=00000000000000c1");
  }

  void exec(const std::string& sql) { srv.db().exec(sql); }
  void place(const std::string& name, const std::string& kind, const std::string& category, const std::string& memo,
             int active = 1) {
    Db db = srv.db();
    SQLite::Statement q(db,
                        "INSERT INTO restaurants (group_id, name, kind, memo, active, category) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    q.bind(1, gid);
    q.bind(2, name);
    q.bind(3, kind);
    q.bind(4, memo);
    q.bind(5, active);
    q.bind(6, category);
    q.exec();
  }
  // A visit; spin_id -1 stores none, as files of earlier versions may hold.
  void visit(const std::string& name, const std::string& kind, const std::string& day, int64_t spin_id,
             const char* changed_from = nullptr) {
    Db db = srv.db();
    SQLite::Statement q(db,
                        "INSERT INTO visits (group_id, kind, name, d, spin_id, changed_from) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    q.bind(1, gid);
    q.bind(2, kind);
    q.bind(3, name);
    q.bind(4, day);
    if (spin_id >= 0) q.bind(5, spin_id);
    if (changed_from) q.bind(6, std::string(changed_from));
    q.exec();
  }
  void ok(Client& c, const std::string& action, JsonObject body) {
    HttpResponse r = c.post("/api/g/" + std::to_string(gid) + "/" + action, Json(std::move(body)));
    ASSERT_EQ(r.status, 200) << action << ": " << r.body;
  }
  int64_t last_spin() {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT MAX(id) FROM spins");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  void record(const std::string& label, const HttpResponse& r) {
    std::string body = r.body;
    // The group uses none of the later additions (attendance, closed days,
    // rules, the voters' nicks): taken out, its replies are the recorded ones.
    if (label.find(" state") != std::string::npos && r.status == 200) body = to_json(without_additions(r.json()));
    // The advertised addresses name this machine's interfaces and the test
    // server's port: they are left out of the comparison.
    if (size_t at = body.find(", \"urls\": "); at != std::string::npos) body = body.substr(0, at) + ", \"urls\": -}";
    lines.push_back(label + "\t" + std::to_string(r.status) + "\t" + body);
  }
  // The snapshot of every visitor for every query, and each one's /api/me.
  void snapshot_all(const std::string& stage) {
    std::vector<std::pair<std::string, Client*>> who = {{"owner", &owner}};
    for (size_t i = 0; i < members.size(); ++i) who.emplace_back("member" + std::to_string(i), &members[i]);
    for (size_t w = 0; w < who.size(); ++w) {
      auto& [name, c] = who[w];
      // The owner and one member ask every query, the others the first three.
      for (size_t i = 0; i < std::size(QUERIES) && (w < 2 || i < 3); ++i) {
        const std::string q = QUERIES[i];
        record(stage + " " + name + " state" + q, c->get("/api/g/" + std::to_string(gid) + "/state" + q));
      }
      record(stage + " " + name + " me", c->get("/api/me"));
    }
  }

  std::shared_ptr<FixedClock> clock =
      std::make_shared<FixedClock>(LocalTime{2026, 12, 16, 12, 30, 5, 123456});  // a Wednesday
  TestServer srv{TestEnv{clock}};
  Client owner{srv};
  std::vector<Client> members;
  Client stranger{srv, "127.0.0.2"};
  int64_t gid = 0;
  std::vector<std::string> lines;
};

TEST_F(StateReplies, MatchTheRecordedReplies) {
  // A list of both kinds with categories and memos, removed entries, and
  // texts that need escaping.
  place("김밥천국", "meal", "분식", "");
  place("하노이", "meal", "아시안", "쌀국수 \"곱빼기\"");
  place("국밥집", "meal", "한식", "C:\\메뉴\\국밥");
  place("백반집", "meal", "한식", "줄\n바꿈\t탭\x01\x1f");
  place(std::string("널\0문자", 10), "meal", "", std::string("앞\0뒤", 7));
  place("스시", "meal", "일식", "", 0);
  place("\"q\\", "meal", "\"q", "");
  place("스타벅스", "dessert", "카페", "아아");
  place("빵집", "dessert", "베이커리", "");
  place("공차", "dessert", "", "\xe2\x80\xa8");
  place("옛카페", "dessert", "카페", "", 0);
  // Visits: this week, last week, one without a spin, a renamed one, and
  // more than the history shows.
  for (int i = 0; i < 32; ++i)
    visit(i % 3 ? "김밥천국" : "국밥집", "meal",
          "2026-11-" + std::string(i % 30 < 9 ? "0" : "") + std::to_string(i % 30 + 1), 1000 + i);
  visit("하노이", "meal", "2026-12-14", -1);         // Monday of this week, no spin
  visit("스타벅스", "dessert", "2026-12-13", 2000);  // Sunday of last week
  visit("빵집", "dessert", "2026-12-15", 2001, "옛 \"빵\"집");
  visit(std::string("널\0문자", 10), "meal", "2026-12-10", 2002);
  visit("국밥집", "meal", "2026-12-16", -1);  // today, but no spin: not a confirmation

  snapshot_all("list");

  // An empty group, a stranger, ids that do not exist or are no group ids.
  Client other(srv, "127.0.0.2");
  other.set_cookie_header("lw_uid=00000000000000d1");
  int64_t empty = make_group(other, "빈 그룹", "혼자");
  exec("UPDATE groups SET code = 'EMPTY2' WHERE id = " + std::to_string(empty));
  for (const char* q : QUERIES)
    record(std::string("empty state") + q, other.get("/api/g/" + std::to_string(empty) + "/state" + q));
  record("empty me", other.get("/api/me"));
  record("stranger state", stranger.get("/api/g/" + std::to_string(gid) + "/state?kind=meal"));
  record("stranger me", stranger.get("/api/me"));
  record("bad id", owner.get("/api/g/999/state"));
  record("zero id", owner.get("/api/g/0/state"));
  record("long id", owner.get("/api/g/99999999999999999999999/state"));

  // A draw from a pool of one (the category names a single place), then
  // votes of every kind.
  ok(owner, "spin", {{"kind", "meal"}, {"category", "분식"}});
  snapshot_all("spun");
  int64_t meal_spin = last_spin();
  ok(members[0], "vote", {{"spin_id", meal_spin}, {"vote", 1}});
  ok(members[1], "vote", {{"spin_id", meal_spin}, {"vote", -1}});
  ok(members[3], "vote", {{"spin_id", meal_spin}, {"vote", 1}});
  // The dessert draw, rejected by the manager's new draw.
  ok(owner, "spin", {{"kind", "dessert"}, {"category", "카페"}});
  ok(members[2], "vote", {{"spin_id", last_spin()}, {"vote", -1}});
  ok(owner, "spin", {{"kind", "dessert"}, {"category", "카페"}});
  snapshot_all("voted");

  ok(members[1], "confirm", {{"spin_id", meal_spin}});
  snapshot_all("confirmed");

  // The confirmed visit renamed, the group's settings changed, and its name
  // made of texts that need escaping.
  {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT id FROM visits WHERE spin_id = ?");
    q.bind(1, meal_spin);
    ASSERT_TRUE(q.executeStep());
    int64_t visit_id = q.getColumn(0).getInt64();
    SQLite::Statement u(db, "UPDATE visits SET name = ?, changed_from = name WHERE id = ?");
    u.bind(1, "새 \"집\" \\");
    u.bind(2, visit_id);
    u.exec();
  }
  exec("UPDATE groups SET include_new = 0, exclude_week = 0, resp_threshold = 1, member_edit = 0 WHERE id = " +
       std::to_string(gid));
  {
    Db db = srv.db();
    SQLite::Statement q(db, "UPDATE groups SET name = ? WHERE id = ?");
    q.bind(1, std::string("이름\0\"\\\b\f\x7f", 12));
    q.bind(2, gid);
    q.exec();
  }
  snapshot_all("edited");

  matches_recording(lines, FIXTURE, "LW_RECORD_STATE_REPLIES");
}

}  // namespace
}  // namespace lw::test
