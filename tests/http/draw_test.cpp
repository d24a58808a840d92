// The daily draw over HTTP: spins, votes, confirmation, renaming and the
// group state snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "draw/week.hpp"
#include "tests/support/additions.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// A std::string, so that it can be joined with + into SQL, messages and expected JSON below. It is
// pasted between single quotes in the SQL, so it must hold none itself.
const std::string NEW(NEW_NAME);

// The member of a reply object, or null when it is missing, so that a
// failing check never reads through a missing member.
const Json& at(const Json& obj, std::string_view key) {
  // Static because a reference to it is returned. In the found case the reference points into obj,
  // so the reply has to outlive it: tests that keep or loop over a member hold the snapshot in a
  // variable first. A missing member and a null one look alike here; whether a key exists is
  // checked through keys().
  static const Json none;
  const Json* v = obj.get(key);
  return v ? *v : none;
}

// Each test gets a fresh server with one group and its owner. The tests act through HTTP with
// act(), ok() and refused(), read the result as a client sees it with state(), and look at the
// stored rows with last_spin(), status_of() and count(). settings(), place() and exec() write to
// the database directly, to set up a situation without passing the rules of the routes.
class Draw : public ::testing::Test {
 protected:
  // The setup mark comes first, since creating a group before it is refused with 403. gid stays 0
  // until this has run, and the other helpers depend on it.
  void SetUp() override {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟", "철수");
  }

  // A group of 0 stands for the fixture's own group, so this cannot build a path to a group
  // numbered 0.
  std::string path(const std::string& what, int64_t group = 0) {
    return "/api/g/" + std::to_string(group ? group : gid) + "/" + what;
  }
  // Returns the reply unchecked, for replies that fit neither ok() nor refused(), such as the 500
  // for a vote that is no number.
  HttpResponse act(Client& c, const std::string& action, JsonObject body = {}) {
    return c.post(path(action), Json(std::move(body)));
  }
  // Posts and expects success.
  void ok(Client& c, const std::string& action, JsonObject body = {}) {
    HttpResponse r = act(c, action, std::move(body));
    // ASSERT needs a function returning void and ends just this helper. The calling test goes on
    // after a failure here, so later checks may fail as a consequence.
    ASSERT_EQ(r.status, 200) << action << ": " << r.body;
    ASSERT_EQ(r.body, "{\"ok\": true}");
  }
  // Posts and expects the error reply with that message and status 400.
  void refused(Client& c, const std::string& action, JsonObject body, const std::string& message) {
    HttpResponse r = act(c, action, std::move(body));
    EXPECT_EQ(r.status, 400) << action << ": " << r.body;
    EXPECT_EQ(r.error(), message) << action;
  }
  Client join(const std::string& nick, const std::string& ip = "127.0.0.2") {
    Client c(srv, ip);
    HttpResponse r = c.post("/api/join", JsonObject{{"code", group_code(srv, gid)}, {"nick", nick}});
    EXPECT_EQ(r.status, 200) << r.body;
    return c;
  }
  // The nicks run from 사람0 to 사람(n-1). None of them has voted or drawn yet.
  std::vector<Client> crowd(int n) {
    std::vector<Client> out;
    for (int i = 0; i < n; ++i) out.push_back(join("사람" + std::to_string(i)));
    return out;
  }
  // The query is sent as given, without any escaping. The reply comes back by value, so a
  // reference taken from it with at() is good only as long as the caller keeps that value.
  Json state(Client& c, const std::string& query = "kind=meal") {
    HttpResponse r = c.get(path("state") + "?" + query);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
  void exec(const std::string& sql) { srv.db().exec(sql); }
  // Writes all four columns at once, past the limits of the settings route. A call that leaves out
  // member_edit sets it to 1, even if an earlier call had switched it off. The name of the group
  // is not touched.
  void settings(int include_new, int exclude_week, int threshold, int member_edit = 1) {
    exec("UPDATE groups SET include_new = " + std::to_string(include_new) +
         ", exclude_week = " + std::to_string(exclude_week) + ", resp_threshold = " + std::to_string(threshold) +
         ", member_edit = " + std::to_string(member_edit) + " WHERE id = " + std::to_string(gid));
  }
  void place(const std::string& name, const std::string& kind = "meal", const std::string& category = "") {
    Db db = srv.db();
    add_place(db, gid, name, kind, category);
  }
  // The newest spin of the group: id, name, status, kind, d, category, by_uid.
  struct Spin {
    int64_t id = 0;
    std::string name, status, kind, d, category, by_uid;
  };
  // Newest means the highest id, whatever the day or kind of the spin, so a row inserted with an
  // older date is still found right after its insertion.
  Spin last_spin() {
    Db db = srv.db();
    SQLite::Statement q(db,
                        "SELECT id, name, status, kind, d, category, by_uid FROM spins "
                        "WHERE group_id = ? ORDER BY id DESC LIMIT 1");
    q.bind(1, gid);
    // Without a spin the result keeps id 0 and empty texts, so a comparison fails instead of
    // reading a row that is not there. The braces below fill the fields by position, so the
    // SELECT, the struct and the column numbers have to stay in the same order.
    Spin s;
    if (q.executeStep())
      s = {q.getColumn(0).getInt64(),  q.getColumn(1).getString(), q.getColumn(2).getString(),
           q.getColumn(3).getString(), q.getColumn(4).getString(), q.getColumn(5).getString(),
           q.getColumn(6).getString()};
    return s;
  }
  // Looks at the visits of all groups, not just this one. It therefore has to be called directly
  // after the insertion it is meant to find, and it can also find a visit of a foreign group.
  int64_t last_visit() { return count("SELECT MAX(id) FROM visits"); }
  // An unknown id gives an empty text, which equals none of the statuses the tests expect.
  std::string status_of(int64_t spin_id) {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT status FROM spins WHERE id = ?");
    q.bind(1, spin_id);
    return q.executeStep() ? q.getColumn(0).getString() : "";
  }
  // Takes any query with a single number as its result: the tests also read a MAX(id), a visit id
  // and the value of a vote through it.
  int64_t count(const std::string& sql) { return scalar(srv, sql); }
  // Today as the server sees it.
  std::string today() { return at(state(owner), "now").as_string().substr(0, 10); }
  // Spins once as the owner and gives every client of the crowd's first
  // `likes` a like and the next `dislikes` a dislike.
  int64_t spin_and_vote(std::vector<Client>& voters, int likes, int dislikes, const std::string& kind = "meal") {
    // The owner draws because a manager may replace an open draw without any dislikes; after a
    // confirmation of that kind today this would fail. Votes go by position: with 0 likes and 2
    // dislikes, voters 0 and 1 dislike and the rest stay free to vote later. at() throws if the
    // crowd is too small.
    ok(owner, "spin", {{"kind", kind}});
    int64_t id = last_spin().id;
    for (int i = 0; i < likes + dislikes; ++i)
      ok(voters.at(i), "vote", {{"spin_id", id}, {"vote", i < likes ? 1 : -1}});
    return id;
  }

  // The server is declared before the owner, who is built from it. Members are destroyed in
  // reverse order, so the client also goes before the server.
  TestServer srv;
  Client owner{srv};
  int64_t gid = 0;
};

TEST_F(Draw, SpinRecordsAnOpenDrawFromThePool) {
  place("하노이", "meal", "아시안");
  place("김밥천국", "meal", "분식");
  Client kim = join("영희");
  // The blanks around the category are stripped before it is matched. A category leaves out the
  // new place, so 하노이 is the one candidate and the random draw has a known result.
  ok(kim, "spin", {{"kind", "drink"}, {"category", "  아시안  "}});
  Spin s = last_spin();
  EXPECT_EQ(s.name, "하노이");
  EXPECT_EQ(s.kind, "meal");  // an unknown kind draws a meal
  EXPECT_EQ(s.category, "아시안");
  EXPECT_EQ(s.status, "open");
  EXPECT_EQ(s.d, today());
  EXPECT_EQ(s.by_uid, kim.uid());

  // The drawn name is always one of the pool, NEW_NAME included.
  std::vector<std::string> pool{"하노이", "김밥천국", NEW};
  // Each round replaces the open draw of the round before, which the owner may do without
  // dislikes. Without a category the new place can be drawn too, so the check is for membership in
  // the pool and not for a certain name.
  for (int i = 0; i < 8; ++i) {
    ok(owner, "spin", {{"kind", "meal"}});
    EXPECT_NE(std::find(pool.begin(), pool.end(), last_spin().name), pool.end());
  }
}

TEST_F(Draw, SpinWithNothingToDrawNamesWhatIsMissing) {
  // The group has no listed place yet. With the new place switched off as well, the pool is empty.
  settings(/*include_new=*/0, 1, 3);
  refused(owner, "spin", {{"kind", "meal"}}, "뽑을 식당이 없습니다. 식당을 먼저 등록하세요");
  settings(1, 1, 3);
  // A category leaves the new place out, so it can be empty although the
  // new place is on.
  place("하노이", "meal", "아시안");
  // The message quotes the category without its blanks, so the trimmed text is what is looked up
  // and shown.
  refused(owner, "spin", {{"kind", "meal"}, {"category", " 한식 "}},
          "\u2018한식\u2019 후보가 없습니다. 다른 카테고리를 고르세요");
  // The category is cut to 20 characters before it is shown.
  refused(owner, "spin", {{"category", std::string(25, 'x')}},
          "\u2018" + std::string(20, 'x') + "\u2019 후보가 없습니다. 다른 카테고리를 고르세요");
  // A refused draw leaves no row behind, not even a rejected one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM spins"), 0);
}

TEST_F(Draw, RedrawNeedsTheThresholdUnlessAManagerAsks) {
  place("하노이");
  std::vector<Client> people = crowd(4);
  // A reference into the vector, valid because the crowd does not grow after this. It is the
  // fourth person, who is not among the two voters of the first draw.
  Client& member = people[3];
  Client admin = join("관리자", "127.0.0.1");  // an administrator, role "member"

  // Two dislikes against the default threshold of 3.
  int64_t first = spin_and_vote(people, 0, 2);
  refused(member, "spin", {{"kind", "meal"}}, "다시 뽑으려면 싫어요가 3개 이상 필요합니다");
  // The refusal must not have closed the draw, or the third dislike below could not be cast.
  EXPECT_EQ(status_of(first), "open");

  // 2 + 1 = 3 dislikes, which reaches the threshold: it has to be met, not exceeded.
  ok(member, "vote", {{"spin_id", first}, {"vote", -1}});  // third dislike
  ok(member, "spin", {{"kind", "meal"}});
  EXPECT_EQ(status_of(first), "rejected");
  // The votes stay with the rejected draw. The new draw has an id of its own and so starts without
  // any.
  EXPECT_EQ(count("SELECT COUNT(*) FROM votes WHERE spin_id = " + std::to_string(first)), 3);
  int64_t second = last_spin().id;
  EXPECT_EQ(status_of(second), "open");

  // Managers re-draw with no dislikes at all: the owner, and an
  // administrator who is a plain member.
  ok(owner, "spin", {{"kind", "meal"}});
  EXPECT_EQ(status_of(second), "rejected");
  ok(admin, "spin", {{"kind", "meal"}});
  // The owner's and the administrator's draws each closed the one before, so a kind never piles up
  // open draws in this sequence.
  EXPECT_EQ(count("SELECT COUNT(*) FROM spins WHERE status = 'open'"), 1);

  // The message carries the group's own threshold.
  settings(1, 1, 7);
  refused(member, "spin", {{"kind", "meal"}}, "다시 뽑으려면 싫어요가 7개 이상 필요합니다");
  // Another kind has its own draw.
  ok(member, "spin", {{"kind", "dessert"}});
}

TEST_F(Draw, VotesAreOnePerVisitorOnOpenSpinsOfTheGroup) {
  place("하노이");
  Client kim = join("영희");
  ok(owner, "spin", {{"kind", "meal"}});
  int64_t id = last_spin().id;

  // The three numbers are integers but neither 1 nor -1, so they get the ordinary refusal. "x1"
  // cannot be read as an integer and ends as a server error instead.
  for (Json bad : {Json(0), Json(2), Json(-2), Json("x1")}) {
    HttpResponse r = act(kim, "vote", {{"spin_id", id}, {"vote", bad}});
    if (bad.is_string()) {
      EXPECT_EQ(r.status, 500) << r.body;  // not an integer at all
    } else {
      EXPECT_EQ(r.error(), "투표할 수 없는 상태입니다") << to_json(bad);
    }
  }
  refused(kim, "vote", {{"vote", 1}}, "투표할 수 없는 상태입니다");  // no spin_id
  // An id that no spin has is answered like a spin that cannot be voted on.
  refused(kim, "vote", {{"spin_id", id + 100}, {"vote", 1}}, "투표할 수 없는 상태입니다");

  // This is the first vote that counts: the refused attempts above have not used up the visitor's
  // one vote.
  ok(kim, "vote", {{"spin_id", std::to_string(id)}, {"vote", "-1"}});  // texts read as integers
  // Neither the opposite vote nor the same one again is taken, so a vote can be neither changed
  // nor repeated.
  refused(kim, "vote", {{"spin_id", id}, {"vote", 1}}, "이미 투표했습니다");
  refused(kim, "vote", {{"spin_id", id}, {"vote", -1}}, "이미 투표했습니다");
  EXPECT_EQ(count("SELECT vote FROM votes"), -1);  // votes are final

  // A manager draws again with one dislike, below the threshold of 3, which turns the first spin
  // to rejected.
  ok(owner, "spin", {{"kind", "meal"}});
  // The owner has not voted on this spin, so the refusal comes from its status and not from an
  // earlier vote.
  refused(owner, "vote", {{"spin_id", id}, {"vote", 1}}, "투표할 수 없는 상태입니다");  // rejected

  // A spin of another group cannot be voted on from here.
  Client other(srv);
  int64_t gid2 = make_group(other, "저녁팟");
  // The row id of the last insertion belongs to the connection that made it, so the insertion and
  // getLastInsertRowid() have to share this one handle.
  Db db = srv.db();
  // The status is left to the column's default, which is open: a row inserted the same way is
  // voted on and confirmed in the test for an earlier day. What stops the vote here is the group.
  db.exec("INSERT INTO spins (group_id, kind, name, d, ts, by_uid) VALUES (" + std::to_string(gid2) +
          ", 'meal', 'x', '2025-01-01', 't', 'u')");
  int64_t foreign = db.getLastInsertRowid();
  refused(owner, "vote", {{"spin_id", foreign}, {"vote", 1}}, "투표할 수 없는 상태입니다");
  refused(owner, "confirm", {{"spin_id", foreign}}, "확정할 수 없는 상태입니다");
}

TEST_F(Draw, ConfirmNeedsMoreLikesThanDislikesAndClosesTheDay) {
  place("하노이");
  std::vector<Client> people = crowd(5);
  ok(owner, "spin", {{"kind", "meal"}});
  int64_t id = last_spin().id;
  // 0 likes against 0 dislikes is a tie, and a tie is not enough.
  refused(owner, "confirm", {{"spin_id", id}}, "좋아요가 싫어요보다 많아야 확정할 수 있습니다");
  // People 0 and 1 like, people 2 and 3 dislike: 2 against 2, again a tie.
  for (int i = 0; i < 4; ++i) ok(people[i], "vote", {{"spin_id", id}, {"vote", i < 2 ? 1 : -1}});
  refused(owner, "confirm", {{"spin_id", id}}, "좋아요가 싫어요보다 많아야 확정할 수 있습니다");
  // 3 against 2 is the smallest majority with five voters. The vote can still be cast because the
  // refused confirmations left the draw open.
  ok(people[4], "vote", {{"spin_id", id}, {"vote", 1}});
  refused(owner, "confirm", {}, "확정할 수 없는 상태입니다");

  ok(people[0], "confirm", {{"spin_id", id}});  // any member confirms
  EXPECT_EQ(status_of(id), "confirmed");
  {
    // The block closes the query and its connection before the requests below write to the same
    // database.
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT group_id, kind, name, d, spin_id, changed_from FROM visits");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt64(), gid);
    EXPECT_EQ(q.getColumn(1).getString(), "meal");
    EXPECT_EQ(q.getColumn(2).getString(), last_spin().name);
    EXPECT_EQ(q.getColumn(3).getString(), today());
    EXPECT_EQ(q.getColumn(4).getInt64(), id);
    // changed_from is filled by a later rename and stays null for a plain confirmation.
    EXPECT_TRUE(q.getColumn(5).isNull());
    // Exactly one visit was written, and the refused confirmations before it wrote none.
    EXPECT_FALSE(q.executeStep());
  }
  refused(owner, "confirm", {{"spin_id", id}}, "확정할 수 없는 상태입니다");
  // This visitor has already voted, yet the reply is about the state and not about the earlier
  // vote: the status of the spin is checked first.
  refused(people[0], "vote", {{"spin_id", id}, {"vote", 1}}, "투표할 수 없는 상태입니다");
  // Not even a manager draws again today; the other kind is still open.
  refused(owner, "spin", {{"kind", "meal"}}, "오늘은 이미 확정했습니다");
  ok(owner, "spin", {{"kind", "dessert"}});
}

TEST_F(Draw, OpenSpinFromAnEarlierDayIsConfirmedUnderToday) {
  std::string day = today();
  std::string yesterday = add_days(day, -1);
  exec("INSERT INTO spins (group_id, kind, name, d, ts, by_uid) VALUES (" + std::to_string(gid) +
       ", 'meal', '하노이', '" + yesterday + "', '" + yesterday + "T12:00:00', 'someone')");
  // The row just inserted has the highest id, so it is found although its date is yesterday.
  int64_t old = last_spin().id;

  // It is not today's spin, so the snapshot shows none and a draw is possible.
  Json s = state(owner);
  EXPECT_TRUE(at(s, "spin").is_null());
  EXPECT_TRUE(at(s, "can_spin").as_bool());

  Client kim = join("영희");
  // Voting asks for an open spin, not for one of today. One like against no dislikes is then
  // enough to confirm it.
  ok(kim, "vote", {{"spin_id", old}, {"vote", 1}});
  ok(kim, "confirm", {{"spin_id", old}});
  EXPECT_EQ(status_of(old), "confirmed");
  // The visit gets the day of the confirmation, not the day stored in the spin.
  EXPECT_EQ(count("SELECT COUNT(*) FROM visits WHERE name = '하노이' AND d = '" + day +
                  "' AND spin_id = " + std::to_string(old)),
            1);
  refused(owner, "spin", {{"kind", "meal"}}, "오늘은 이미 확정했습니다");
  s = state(owner);
  // The snapshot finds the confirmation by the day of the visit, so it shows up although its spin
  // is dated yesterday. It closes the meal draw just as a spin of today would.
  EXPECT_EQ(at(at(s, "confirmed"), "spin_id").as_int(), old);
  EXPECT_FALSE(at(s, "can_spin").as_bool());
}

TEST_F(Draw, RenameGivesANewPlaceVisitItsRealName) {
  settings(1, 1, 3, /*member_edit=*/0);  // renaming needs no editor right
  Client kim = join("영희");
  // With an empty list, both kinds can only draw the new place.
  std::vector<int64_t> visit;
  // The order fixes the indexes used below: visit[0] is the dessert and visit[1] the meal.
  for (const char* kind : {"dessert", "meal"}) {
    ok(kim, "spin", {{"kind", kind}});
    int64_t spin_id = last_spin().id;
    // The rest of the test needs visits named NEW, so it stops here if anything else was drawn.
    ASSERT_EQ(last_spin().name, NEW);
    ok(kim, "vote", {{"spin_id", spin_id}, {"vote", 1}});
    ok(kim, "confirm", {{"spin_id", spin_id}});
    visit.push_back(count("SELECT id FROM visits WHERE spin_id = " + std::to_string(spin_id)));
  }
  std::string g = std::to_string(gid);
  // The rows that follow each break a single condition for renaming: this one has a spin but a
  // real name, the next has the new place's name but no spin, and the last has both but belongs to
  // another group.
  exec("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (" + g + ", 'meal', '하노이', '2025-01-02', 1)");
  int64_t real_place = last_visit();
  exec("INSERT INTO visits (group_id, kind, name, d) VALUES (" + g + ", 'meal', '" + NEW +
       "', '2025-01-02')");  // from an older file: no spin behind it
  int64_t no_spin = last_visit();
  Client other(srv);
  int64_t gid2 = make_group(other, "저녁팟");
  exec("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (" + std::to_string(gid2) + ", 'meal', '" + NEW +
       "', '2025-01-02', 1)");
  int64_t foreign = last_visit();

  const std::string only = "\"" + NEW + "\"로 확정한 기록만 실제 이름으로 바꿀 수 있습니다";
  // 0 and 9999 are ids without a visit. They get the same message as the three prepared rows, so
  // the reply does not tell a missing visit from a foreign one.
  for (int64_t id : {int64_t{0}, real_place, no_spin, foreign, int64_t{9999}})
    refused(kim, "rename", {{"visit_id", id}, {"name", "김밥집"}}, only);
  const std::string bad_name = "식당 이름은 1~30자로 입력하세요";
  std::string hangul31;
  // 31 characters, one over the limit, in 93 bytes of UTF-8.
  for (int i = 0; i < 31; ++i) hangul31 += "가";
  // Blanks are stripped before the checks, so NEW with blanks around it is still the reserved name
  // and the blank text counts as empty.
  for (Json name : {Json("   "), Json(nullptr), Json(NEW), Json(" " + NEW + " "), Json(hangul31)})
    refused(kim, "rename", {{"visit_id", visit[0]}, {"name", name}}, bad_name);

  // The new name is valid and so is the visit, which also shows that the refused attempts above
  // changed nothing. Both texts are stored without their blanks.
  ok(kim, "rename", {{"visit_id", visit[0]}, {"name", "  김밥집 "}, {"category", " 분식 "}});
  // changed_from keeps the name the visit was confirmed with.
  EXPECT_EQ(count("SELECT COUNT(*) FROM visits WHERE id = " + std::to_string(visit[0]) +
                  " AND name = '김밥집' AND changed_from = '" + NEW + "'"),
            1);
  // Renaming also puts the place on the list, active and with an empty memo. Its kind comes from
  // the visit, here the dessert, since the request names none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM restaurants WHERE group_id = " + g +
                  " AND name = '김밥집' AND kind = 'dessert' AND category = '분식' AND memo = ''"
                  " AND active = 1"),
            1);
  // Once renamed, the visit is a real place.
  refused(kim, "rename", {{"visit_id", visit[0]}, {"name", "다른집"}}, only);

  // Thirty characters are fine (counted as characters, not bytes); a place
  // already listed keeps its entry and gets its blank category filled.
  std::string hangul30 = hangul31.substr(3);
  // Listed as a meal, the same kind as visit[1], so that the rename below meets an existing entry.
  place(hangul30, "meal", "");
  ok(kim, "rename", {{"visit_id", visit[1]}, {"name", hangul30}, {"category", "고기"}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM restaurants WHERE name = '" + hangul30 + "' AND category = '고기'"), 1);
  // Still one row: the existing entry was updated and no second one was added.
  EXPECT_EQ(count("SELECT COUNT(*) FROM restaurants WHERE name = '" + hangul30 + "'"), 1);
}

using Keys = std::vector<std::string>;

TEST_F(Draw, SnapshotOfAFreshGroupWithAList) {
  place("하노이", "meal", "아시안");
  place("김밥천국", "meal", "분식");
  place("분짜", "meal", "아시안");
  place("스타벅스", "dessert", "카페");
  std::string g = std::to_string(gid);
  // An inactive place. Its category must be missing from the category counts and its name from the
  // pool and the list.
  exec("INSERT INTO restaurants (group_id, name, kind, category, active) VALUES (" + g +
       ", '폐업', 'meal', '한식', 0)");
  // Two meal visits and one dessert visit under the same name, to show that visits are counted by
  // kind as well as by name. The dates are years back, so the week exclusion keeps nothing out of
  // the pool.
  for (const char* v :
       {"'meal', '하노이', '2020-01-01'", "'meal', '하노이', '2020-02-03'", "'dessert', '하노이', '2020-01-01'"})
    exec("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (" + g + ", " + v + ", 1)");
  Client kim = join("영희");

  Json s = without_additions(state(owner));
  // The comparison covers the order of the keys too, so moving a member in the reply fails here.
  EXPECT_EQ(keys(s), (Keys{"ok",   "group",   "role",  "manage",   "can_edit",  "kind",        "category",
                           "cats", "presets", "names", "spin",     "confirmed", "can_respin",  "rests",
                           "hist", "members", "now",   "can_spin", "me",        "member_keys", "draw_names"}));
  // Compared as text, which pins the order and the numeric form of the settings along with their
  // default values.
  EXPECT_EQ(to_json(at(s, "group")), "{\"id\": " + g + ", \"name\": \"점심팟\", \"code\": \"" + group_code(srv, gid) +
                                         "\", \"include_new\": 1, \"exclude_week\": 1, \"resp_threshold\": 3, "
                                         "\"member_edit\": 1}");
  EXPECT_EQ(at(s, "role").as_string(), "owner");
  EXPECT_TRUE(at(s, "manage").as_bool());
  EXPECT_TRUE(at(s, "can_edit").as_bool());
  EXPECT_EQ(at(s, "kind").as_string(), "meal");
  EXPECT_EQ(at(s, "category").as_string(), "");
  // Sorted by name, not by count. The inactive place's 한식 is absent, and so is the new place,
  // which has no category.
  EXPECT_EQ(to_json(at(s, "cats")), "[{\"name\": \"분식\", \"count\": 1}, {\"name\": \"아시안\", \"count\": 2}]");
  EXPECT_EQ(to_json(at(s, "presets")),
            "[\"한식\", \"중식\", \"일식\", \"양식\", \"분식\", \"아시안\", \"패스트푸드\", "
            "\"치킨\", \"고기\", \"해산물\", \"카페\", \"베이커리\", \"기타\"]");
  // The places keep the order they were added in, and the new place comes last although its row
  // was made with the group, before all of them.
  EXPECT_EQ(to_json(at(s, "names")), "[\"하노이\", \"김밥천국\", \"분짜\", \"" + NEW + "\"]");
  EXPECT_TRUE(at(s, "spin").is_null());
  EXPECT_TRUE(at(s, "confirmed").is_null());
  // Drawing again needs a draw to replace, so without one can_respin is false while can_spin is
  // true, even for the owner.
  EXPECT_FALSE(at(s, "can_respin").as_bool());
  EXPECT_TRUE(at(s, "can_spin").as_bool());

  // Both kinds, dessert first, then by category and name; visit counts per
  // name and kind on any day.
  std::vector<std::string> rests;
  for (const Json& r : at(s, "rests").as_array()) {
    EXPECT_EQ(keys(r), (Keys{"id", "name", "kind", "category", "memo", "cnt"}));
    rests.push_back(at(r, "kind").as_string() + "/" + at(r, "name").as_string() + "/" +
                    std::to_string(at(r, "cnt").as_int()));
  }
  // The new place has a blank category and therefore leads each kind. Among the meals 분식 comes
  // before 아시안, and within 아시안 분짜 comes before 하노이. 하노이 counts 2, not 3, because its third visit
  // is a dessert.
  EXPECT_EQ(rests, (std::vector<std::string>{"dessert/" + NEW + "/0", "dessert/스타벅스/0", "meal/" + NEW + "/0",
                                             "meal/김밥천국/0", "meal/분짜/0", "meal/하노이/2"}));
  EXPECT_EQ(at(at(s, "rests").as_array().at(0), "memo").as_string(), "아직 안 가본 곳");
  EXPECT_EQ(to_json(at(s, "members")),
            "[{\"nick\": \"철수\", \"role\": \"owner\"}, {\"nick\": \"영희\", \"role\": \"member\"}]");
  EXPECT_EQ(at(s, "hist").as_array().size(), 3u);

  // Members are ordered by their join time, not by arrival.
  exec("UPDATE members SET joined = '2099-01-01T00:00:00' WHERE role = 'owner'");
  // The owner joined first but now has the later time, so the two members change places.
  Json k = state(kim, "kind=dessert");
  EXPECT_EQ(to_json(at(k, "members")),
            "[{\"nick\": \"영희\", \"role\": \"member\"}, {\"nick\": \"철수\", \"role\": \"owner\"}]");
  EXPECT_EQ(at(k, "role").as_string(), "member");
  EXPECT_FALSE(at(k, "manage").as_bool());
  EXPECT_TRUE(at(k, "can_edit").as_bool());
  EXPECT_EQ(at(k, "kind").as_string(), "dessert");
  EXPECT_EQ(to_json(at(k, "cats")), "[{\"name\": \"카페\", \"count\": 1}]");
  EXPECT_EQ(to_json(at(k, "names")), "[\"스타벅스\", \"" + NEW + "\"]");

  settings(1, 1, 3, /*member_edit=*/0);
  // The switch takes the right from plain members, while managers keep it.
  EXPECT_FALSE(at(state(kim), "can_edit").as_bool());
  EXPECT_TRUE(at(state(owner), "can_edit").as_bool());

  // An unknown kind is a meal; the category is taken exactly as sent.
  Json d = state(kim, "kind=drink&category=%20%EC%95%84%EC%8B%9C%EC%95%88");
  EXPECT_EQ(at(d, "kind").as_string(), "meal");
  EXPECT_EQ(at(d, "category").as_string(), " 아시안");
  // The leading blank is kept here, so no place matches and the pool is empty. Drawing is
  // different: it strips the category before using it.
  EXPECT_EQ(to_json(at(d, "names")), "[]");
  // The exact category finds both places, in list order and without the new place.
  EXPECT_EQ(to_json(at(state(kim, "category=아시안"), "names")), "[\"하노이\", \"분짜\"]");
}

TEST_F(Draw, SnapshotIsForMembersOnly) {
  // A client that never joins. A group that exists and one that does not give it the same reply.
  Client stranger(srv);
  for (const std::string& p : {path("state"), path("state", gid + 50), path("state", 0)}) {
    HttpResponse r = stranger.get(p + "?kind=meal");
    EXPECT_EQ(r.status, 403) << p;
    EXPECT_EQ(r.error(), "이 그룹의 구성원이 아닙니다") << p;
  }
  // Not even the administrator's own PC, before it joins.
  Client admin(srv, "127.0.0.1");
  // The local address brings administrator rights, but reading a group still takes a membership.
  EXPECT_EQ(admin.get(path("state")).status, 403);
}

TEST_F(Draw, SnapshotFlagsFollowVotesAndRights) {
  place("하노이");
  Client kim = join("영희");
  Client min = join("민수");
  ok(owner, "spin", {{"kind", "meal"}});
  int64_t id = last_spin().id;
  ok(kim, "vote", {{"spin_id", id}, {"vote", -1}});
  ok(min, "vote", {{"spin_id", id}, {"vote", 1}});

  Json k = without_additions(state(kim));
  // Refers into k, which has to stay alive as long as spin is used.
  const Json& spin = at(k, "spin");
  EXPECT_EQ(keys(spin), (Keys{"id", "name", "category", "status", "ts", "up", "down", "mine"}));
  EXPECT_EQ(at(spin, "id").as_int(), id);
  EXPECT_EQ(at(spin, "status").as_string(), "open");
  EXPECT_EQ(at(spin, "category").as_string(), "");
  EXPECT_EQ(at(spin, "ts").as_string().substr(0, 10), today());
  EXPECT_EQ(at(spin, "up").as_int(), 1);
  EXPECT_EQ(at(spin, "down").as_int(), 1);
  // The asker's own vote. The owner, who has not voted, sees 0 below, and the one who liked it
  // sees 1.
  EXPECT_EQ(at(spin, "mine").as_int(), -1);
  // One dislike under the threshold of 3: the member may not draw again,
  // the owner may.
  EXPECT_FALSE(at(k, "can_respin").as_bool());
  EXPECT_FALSE(at(k, "can_spin").as_bool());
  Json o = state(owner);
  EXPECT_EQ(at(at(o, "spin"), "mine").as_int(), 0);
  EXPECT_TRUE(at(o, "can_respin").as_bool());
  EXPECT_TRUE(at(o, "can_spin").as_bool());
  EXPECT_EQ(at(at(state(min), "spin"), "mine").as_int(), 1);

  // At the threshold the member may draw again too.
  settings(1, 1, 1);
  // One dislike now meets the threshold of 1. It is the stored setting that changed, not the
  // votes, so the flags are worked out anew for each request.
  EXPECT_TRUE(at(state(kim), "can_respin").as_bool());
  EXPECT_TRUE(at(state(kim), "can_spin").as_bool());
}

TEST_F(Draw, SnapshotAfterAConfirmationKeepsTheDrawAmongTheNames) {
  // With the new place off, the draw must be one of the three listed places, which the order check
  // below depends on.
  settings(/*include_new=*/0, /*exclude_week=*/1, 3);
  std::vector<std::string> list{"하노이", "김밥천국", "분짜"};
  for (const auto& n : list) place(n);
  Client kim = join("영희");
  ok(kim, "spin", {{"kind", "meal"}});
  Spin drawn = last_spin();
  ok(kim, "vote", {{"spin_id", drawn.id}, {"vote", 1}});
  ok(kim, "confirm", {{"spin_id", drawn.id}});
  int64_t visit = last_visit();

  Json s = state(kim);
  // Shows the whole visit row, including group_id, which the entries of the history do not have.
  EXPECT_EQ(to_json(at(s, "confirmed")),
            "{\"id\": " + std::to_string(visit) + ", \"group_id\": " + std::to_string(gid) +
                ", \"kind\": \"meal\", \"name\": \"" + drawn.name + "\", \"d\": \"" + today() +
                "\", \"spin_id\": " + std::to_string(drawn.id) + ", \"changed_from\": null}");
  // The confirmed draw is still today's draw, so it stays in the snapshot with its new status.
  EXPECT_EQ(at(at(s, "spin"), "status").as_string(), "confirmed");
  EXPECT_FALSE(at(s, "can_spin").as_bool());
  EXPECT_FALSE(at(s, "can_respin").as_bool());
  EXPECT_FALSE(at(state(owner), "can_respin").as_bool());  // not even for a manager

  // Visited this week, the draw has left the pool but is shown once, last.
  std::vector<std::string> want;
  // If 김밥천국 was drawn, the names are 하노이, 분짜, 김밥천국: the others in list order, then the draw.
  for (const auto& n : list)
    if (n != drawn.name) want.push_back(n);
  want.push_back(drawn.name);
  std::vector<std::string> names;
  for (const Json& n : at(s, "names").as_array()) names.push_back(n.as_string());
  EXPECT_EQ(names, want);

  // The newest visit is the first entry. Its keys come in another order than in "confirmed", with
  // changed_from before spin_id.
  const Json& hist = at(s, "hist").as_array().at(0);
  EXPECT_EQ(to_json(hist), "{\"id\": " + std::to_string(visit) + ", \"kind\": \"meal\", \"name\": \"" + drawn.name +
                               "\", \"d\": \"" + today() +
                               "\", \"changed_from\": null, \"spin_id\": " + std::to_string(drawn.id) + "}");

  // Without the week exclusion the draw stays where the list has it.
  settings(0, 0, 3);
  names.clear();
  // Kept in a variable because at() refers into it. Before C++23 a range-for does not keep a
  // temporary reply alive while the loop runs.
  Json again = state(kim);
  for (const Json& n : at(again, "names").as_array()) names.push_back(n.as_string());
  EXPECT_EQ(names, list);

  // The other kind is untouched.
  Json d = state(kim, "kind=dessert");
  EXPECT_TRUE(at(d, "confirmed").is_null());
  EXPECT_TRUE(at(d, "spin").is_null());
  // There is no dessert on the list and the new place is off, yet can_spin is true: the flag
  // follows the draw and the rights, not whether the pool has anything in it.
  EXPECT_TRUE(at(d, "can_spin").as_bool());
}

TEST_F(Draw, HistoryHoldsTheThirtyNewestVisitsOfBothKinds) {
  std::string g = std::to_string(gid);
  // Even numbers are meals and odd ones desserts. All share one date, so the date cannot decide
  // their order. The last one, p34, has no spin.
  for (int i = 0; i < 35; ++i)
    exec("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (" + g + ", '" + (i % 2 ? "dessert" : "meal") +
         "', 'p" + std::to_string(i) + "', '2020-01-01', " + (i == 34 ? "NULL" : std::to_string(i + 1)) + ")");
  Json s = state(owner);
  const JsonArray& hist = at(s, "hist").as_array();
  // Stops the test if the size is wrong, since the checks below index into the list. The 30 kept
  // entries run from p34 down to p5.
  ASSERT_EQ(hist.size(), 30u);
  int64_t newest = last_visit();
  // The rows were inserted one after the other, so their ids fall by one from entry to entry. A
  // gap would mean that a kind or a visit without a spin was left out.
  for (size_t i = 0; i < hist.size(); ++i) EXPECT_EQ(at(hist[i], "id").as_int(), newest - static_cast<int64_t>(i));
  EXPECT_TRUE(at(hist[0], "spin_id").is_null());  // an old visit without a spin is listed
  EXPECT_EQ(at(hist[0], "name").as_string(), "p34");
  EXPECT_EQ(at(hist[1], "kind").as_string(), "dessert");
}

}  // namespace
}  // namespace lw::test
