// Groups over HTTP: creation, joining, the rights inside a group, settings
// and leaving.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "access/throttle.hpp"
#include "base/json.hpp"
#include "groups/groups.hpp"
#include "store/settings.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// The settings of a group as stored. The fields are filled by position, so they follow the order
// of the SELECT in group_cols(). The defaulted comparison lets a test check all five at once and
// so notice a column that changed by accident.
struct GroupCols {
  std::string name;
  int64_t include_new, exclude_week, resp_threshold, member_edit;
  bool operator==(const GroupCols&) const = default;
};

// Reads the database rather than a reply, so it shows what was really written. The group has to
// exist.
GroupCols group_cols(const TestServer& srv, int64_t gid) {
  Db db = srv.db();
  SQLite::Statement q(db,
                      "SELECT name, include_new, exclude_week, resp_threshold, member_edit FROM groups WHERE id = ?");
  q.bind(1, gid);
  EXPECT_TRUE(q.executeStep());
  return {q.getColumn(0).getString(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64(), q.getColumn(3).getInt64(),
          q.getColumn(4).getInt64()};
}

struct MemberCols {
  std::string nick, role, joined;
};

// No row gives an empty optional, which is how the tests see that somebody has left. Callers that
// read a field directly depend on the membership being there.
std::optional<MemberCols> membership(const TestServer& srv, int64_t gid, const std::string& uid) {
  Db db = srv.db();
  SQLite::Statement q(db, "SELECT nick, role, joined FROM members WHERE group_id = ? AND uid = ?");
  q.bind(1, gid);
  q.bind(2, uid);
  if (!q.executeStep()) return std::nullopt;
  return MemberCols{q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString()};
}

std::string action(int64_t gid, const std::string& name) { return "/api/g/" + std::to_string(gid) + "/" + name; }

TEST(Groups, CreateNeedsTheFirstSetup) {
  TestServer srv;
  Client visitor(srv);
  expect_error(visitor.post("/api/group", JsonObject{{"name", "점심"}, {"nick", "철수"}}), 403,
               "초기 설정이 끝나지 않았습니다");
  // Being an administrator does not lift the rule: the setup has to be finished for this client as
  // well.
  Client admin(srv, "127.0.0.1");
  expect_error(admin.post("/api/group", JsonObject{{"name", "점심"}}), 403, "초기 설정이 끝나지 않았습니다");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups WHERE id >= ?", {0}), 0);
}

TEST(Groups, CreateMakesTheOwnerAndThePseudoPlaces) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  // The blanks around both texts are there to be stripped; the stored values are checked without
  // them below.
  auto r = owner.post("/api/group", JsonObject{{"name", "  점심팟  "}, {"nick", " 철수 "}});
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = r.json();
  int64_t gid = j.get("group_id")->as_int();
  std::string code = j.get("code")->as_string();
  // Rebuilt from the parsed values, so this checks the keys, their order and the form of the
  // reply, while the values are checked one by one.
  EXPECT_EQ(r.body, "{\"ok\": true, \"group_id\": " + std::to_string(gid) + ", \"code\": \"" + code + "\"}");
  ASSERT_EQ(code.size(), 6u);
  // The alphabet has no I, O, 0 or 1, which are easily mistaken for each other when a code is read
  // out or typed.
  for (char ch : code) EXPECT_NE(std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(ch), std::string::npos);
  EXPECT_EQ(group_code(srv, gid), code);

  // The defaults of a new group: new place on, week exclusion on, threshold 3, and members may
  // edit.
  EXPECT_EQ(group_cols(srv, gid), (GroupCols{"점심팟", 1, 1, 3, 1}));
  auto m = membership(srv, gid, owner.uid());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->nick, "철수");
  EXPECT_EQ(m->role, "owner");
  EXPECT_FALSE(m->joined.empty());

  Db db = srv.db();
  // Ordered by id, so the rows also show that the meal entry is made before the dessert one.
  SQLite::Statement q(db, "SELECT name, kind, category, memo, active FROM restaurants WHERE group_id = ? ORDER BY id");
  q.bind(1, gid);
  std::vector<std::string> rows;
  while (q.executeStep())
    rows.push_back(q.getColumn(0).getString() + "|" + q.getColumn(1).getString() + "|" + q.getColumn(2).getString() +
                   "|" + q.getColumn(3).getString() + "|" + q.getColumn(4).getString());
  EXPECT_EQ(rows, (std::vector<std::string>{"안 가본 데 가기|meal||아직 안 가본 곳|1",
                                            "안 가본 데 가기|dessert||아직 안 가본 곳|1"}));
}

TEST(Groups, CreateNameAndNickRules) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  expect_error(owner.post("/api/group", JsonObject{{"nick", "철수"}}), 400, "그룹 이름을 입력하세요");
  expect_error(owner.post("/api/group", JsonObject{{"name", nullptr}}), 400, "그룹 이름을 입력하세요");
  // U+3000, the ideographic space, and the tab are stripped like ordinary blanks, which leaves an
  // empty name.
  expect_error(owner.post("/api/group", JsonObject{{"name", " \u3000\t "}}), 400, "그룹 이름을 입력하세요");
  // The refused requests have not left a group without a name behind.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups WHERE id >= ?", {0}), 0);

  // Five characters over each limit. Texts that are too long are cut, to 30 for the name and 20
  // for the nick, instead of being refused.
  std::string name35(35, 'n'), nick25(25, 'k');
  auto r = owner.post("/api/group", JsonObject{{"name", name35}, {"nick", nick25}});
  ASSERT_EQ(r.status, 200) << r.body;
  int64_t gid = r.json().get("group_id")->as_int();
  EXPECT_EQ(group_cols(srv, gid).name, std::string(30, 'n'));
  EXPECT_EQ(membership(srv, gid, owner.uid())->nick, std::string(20, 'k'));

  // A nick of blanks (or none) makes the creator "방장".
  r = owner.post("/api/group", JsonObject{{"name", "둘째"}, {"nick", "  "}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(membership(srv, r.json().get("group_id")->as_int(), owner.uid())->nick, "방장");

  // A number typed as a name is taken as written.
  r = owner.post("/api/group", JsonObject{{"name", 404}});
  ASSERT_EQ(r.status, 200) << r.body;
  int64_t numbered = r.json().get("group_id")->as_int();
  EXPECT_EQ(group_cols(srv, numbered).name, "404");
  // The request had no nick at all, which gives the same default as a blank one.
  EXPECT_EQ(membership(srv, numbered, owner.uid())->nick, "방장");
}

TEST(Groups, ClosedCreationIsForAdministratorsOnly) {
  TestServer srv;
  srv.mark_setup_done();
  {
    Db db = srv.db();
    // Written straight to the settings while the server runs. The next request already follows it,
    // so the value is not kept from the start.
    put_set(db, "open_create", "0");
  }
  Client visitor(srv);
  expect_error(visitor.post("/api/group", JsonObject{{"name", "점심"}}), 403, "그룹은 관리자만 만들 수 있습니다");
  Client admin(srv, "127.0.0.1");
  EXPECT_EQ(admin.post("/api/group", JsonObject{{"name", "점심"}}).status, 200);

  // Only "1" opens creation to everybody.
  for (const char* v : {"", "true", "yes"}) {
    // Each round stores another value and asks again. "true" and "yes" are not read as a yes here,
    // so an unexpected value leaves creation closed.
    Db db = srv.db();
    put_set(db, "open_create", v);
    expect_error(visitor.post("/api/group", JsonObject{{"name", "점심"}}), 403, "그룹은 관리자만 만들 수 있습니다");
  }
  {
    Db db = srv.db();
    put_set(db, "open_create", "1");
  }
  EXPECT_EQ(visitor.post("/api/group", JsonObject{{"name", "점심"}}).status, 200);
}

TEST(Groups, JoinByCode) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner, "점심팟", "방장");
  std::string code = group_code(srv, gid);
  std::string lower;
  // The cast is needed because std::tolower is undefined for negative values, which a plain char
  // can have. Digits pass through unchanged.
  for (char ch : code) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

  Client guest(srv);
  // The code is matched after stripping the blanks around it and without regard to case. The nick
  // is blank, so the default for guests is used.
  auto r = guest.post("/api/join", JsonObject{{"code", " \t" + lower + "\u3000"}, {"nick", "   "}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\": true, \"group_id\": " + std::to_string(gid) + "}");
  auto m = membership(srv, gid, guest.uid());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->nick, "손님");
  EXPECT_EQ(m->role, "member");

  // Joining again keeps the first nick and join time; the owner stays owner.
  EXPECT_EQ(guest.post("/api/join", JsonObject{{"code", code}, {"nick", "영희"}}).status, 200);
  auto again = membership(srv, gid, guest.uid());
  EXPECT_EQ(again->nick, "손님");
  // Joining again succeeds but leaves the row alone. Replacing it would reset the join time, and
  // for the owner below the role as well.
  EXPECT_EQ(again->joined, m->joined);
  EXPECT_EQ(owner.post("/api/join", JsonObject{{"code", code}, {"nick", "새이름"}}).status, 200);
  EXPECT_EQ(membership(srv, gid, owner.uid())->role, "owner");
  EXPECT_EQ(membership(srv, gid, owner.uid())->nick, "방장");

  Client other(srv);
  EXPECT_EQ(other.post("/api/join", JsonObject{{"code", code}, {"nick", std::string(25, 'z')}}).status, 200);
  EXPECT_EQ(membership(srv, gid, other.uid())->nick, std::string(20, 'z'));

  Client stranger(srv);
  // No code, null, empty, one character short, one too long, and a blank in the middle: only
  // blanks at the ends are forgiven. The three attempts that carry text stay below the five misses
  // after which an address has to wait.
  for (const Json& bad : {Json(JsonObject{}), Json(JsonObject{{"code", nullptr}}), Json(JsonObject{{"code", ""}}),
                          Json(JsonObject{{"code", code.substr(0, 5)}}), Json(JsonObject{{"code", code + "X"}}),
                          Json(JsonObject{{"code", code.substr(0, 3) + " " + code.substr(3)}})})
    expect_error(stranger.post("/api/join", bad), 400, "공유코드가 맞지 않습니다");
  // The owner, the guest and the third client. The joins repeated above added no rows, and neither
  // did the stranger's attempts.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM members WHERE group_id = ?", {gid}), 3);
}

// Wrong codes from one address are slowed like wrong PINs, and the misses
// are kept although the replies are errors; a right code is never counted,
// so joining one's own group between guesses earns no free misses.
TEST(Groups, WrongJoinCodesMakeTheAddressWait) {
  TestServer srv;
  srv.mark_setup_done();
  // The owner and the colleague have addresses of their own, because misses are counted by
  // address.
  Client owner(srv, "127.0.0.3");
  int64_t gid = make_group(owner);
  const std::string code = group_code(srv, gid);
  Client guesser(srv, "127.0.0.2"), colleague(srv, "127.0.0.4");
  const char* wrong[] = {"AAAAAA", "BBBBBB", "CCCCCC", "DDDDDD"};
  // Four misses, each followed by a right code. If a right code cleared the count, the fifth miss
  // below would not cause a wait.
  for (size_t i = 0; i < 4; ++i) {
    expect_error(guesser.post("/api/join", JsonObject{{"code", wrong[i]}}), 400, "공유코드가 맞지 않습니다");
    // The right code in between goes through at once and counts nothing.
    EXPECT_EQ(guesser.post("/api/join", JsonObject{{"code", code}}).status, 200);
  }
  expect_error(guesser.post("/api/join", JsonObject{{"code", ""}}), 400, "공유코드가 맞지 않습니다");  // no guess
  // The fifth miss: 4 + 1, with the empty code not counted. This reply already carries the wait.
  HttpResponse r = guesser.post("/api/join", JsonObject{{"code", "EEEEEE"}});
  expect_error(r, 400, "공유코드를 여러 번 틀렸습니다. 30초 후에 다시 시도하세요");
  // Stops here if the header is missing, since the next line reads through the pointer.
  ASSERT_NE(r.header("Retry-After"), nullptr);
  EXPECT_EQ(*r.header("Retry-After"), "30");
  // While it waits no code of that address is looked at; other addresses
  // join as usual.
  EXPECT_EQ(guesser.post("/api/join", JsonObject{{"code", code}}).error().rfind("공유코드를 여러 번 틀렸습니다.", 0),
            0u);
  EXPECT_EQ(colleague.post("/api/join", JsonObject{{"code", code}}).status, 200);
  Db db = srv.db();
  // Still 5: the right codes, the empty one and the attempt made during the wait have added
  // nothing.
  EXPECT_EQ(load_throttle(db, join_key("127.0.0.2"))->failures, 5);
  // A client that never sent a wrong code has no entry at all, rather than one with zero misses.
  EXPECT_FALSE(load_throttle(db, join_key("127.0.0.4")));
}

// A group holds an office's worth of members; the next one is refused and
// nothing is written, while those already in may join again.
TEST(Groups, MembersUpToTheMaximum) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv, "127.0.0.3");
  int64_t gid = make_group(owner);
  {
    Db db = srv.db();
    SQLite::Statement ins(
        db, "INSERT INTO members (group_id, uid, nick, role, joined) VALUES (?, ?, '손님', 'member', 'x')");
    // Runs from 1 to MAX_MEMBERS - 2. With the limit of 300 named in the message that is 298 rows,
    // and the owner makes 299, so one seat is left. They are inserted directly, as joining this
    // often over HTTP would be slow.
    for (int64_t i = 1; i < MAX_MEMBERS - 1; ++i) {
      // A statement that has run must be reset before it can take new values and run again.
      ins.reset();
      ins.bind(1, gid);
      ins.bind(2, "seed" + std::to_string(i));
      ins.exec();
    }
  }
  const std::string code = group_code(srv, gid);
  Client last(srv), late(srv);
  // Takes the last seat: the limit itself is still allowed, and the one after it is refused.
  EXPECT_EQ(last.post("/api/join", JsonObject{{"code", code}}).status, 200);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM members WHERE group_id = ?", {gid}), MAX_MEMBERS);
  expect_error(late.post("/api/join", JsonObject{{"code", code}}), 400, "이 그룹은 인원이 가득 찼습니다 (최대 300명)");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM members WHERE group_id = ?", {gid}), MAX_MEMBERS);
  // Members pass although the group is full, so an existing membership is recognised before the
  // limit applies.
  EXPECT_EQ(last.post("/api/join", JsonObject{{"code", code}}).status, 200);
  EXPECT_EQ(owner.post("/api/join", JsonObject{{"code", code}}).status, 200);
  // A full group is no wrong code: nothing is counted against the address.
  Db db = srv.db();
  EXPECT_FALSE(load_throttle(db, join_key("127.0.0.2")));
}

TEST(Groups, JoinNeedsNoSetup) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner);
  {
    Db db = srv.db();
    // The setup had to be marked as done for the group to be created. The mark is removed
    // afterwards, which leaves a group in an installation that is not set up.
    db.exec("DELETE FROM settings WHERE k = 'setup_done'");
  }
  // A lower-case code with blanks around it, and no nick: the guest is in
  // as "손님", an ordinary member, and the installation stays not set up.
  Client guest(srv);
  std::string code = group_code(srv, gid);
  for (char& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  HttpResponse r = guest.post("/api/join", JsonObject{{"code", "  " + code + " "}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true, \"group_id\": " + std::to_string(gid) + "}");
  {
    Db db = srv.db();
    SQLite::Statement m(db, "SELECT role, nick FROM members WHERE group_id = ? AND uid = ?");
    m.bind(1, gid);
    m.bind(2, guest.uid());
    ASSERT_TRUE(m.executeStep());
    EXPECT_EQ(m.getColumn(0).getString(), "member");
    EXPECT_EQ(m.getColumn(1).getString(), "손님");
  }
  // Joining must not set the mark again as a side effect.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM settings WHERE k = 'setup_done'"), 0);
}

TEST(Groups, MembershipGateComesFirst) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner);
  Client stranger(srv);
  // The unknown action is in the list on purpose: a stranger gets 403 for it, not 404, so the
  // membership is checked before the action is looked up.
  for (const char* act : {"settings", "leave", "add", "no_such_action"})
    expect_error(stranger.post(action(gid, act), JsonObject{}), 403, "이 그룹의 구성원이 아닙니다");
  expect_error(owner.post(action(gid + 100, "settings"), JsonObject{}), 403, "이 그룹의 구성원이 아닙니다");
  // A member passes the first check and then learns that the action does not exist.
  expect_error(owner.post(action(gid, "no_such_action"), JsonObject{}), 404, "없는 동작입니다");
}

// Every route that names a group reads its id alike: an id no group has, also
// one beyond the 64-bit range, is answered as a group the visitor is not in.
TEST(Groups, EveryGroupRouteReadsItsIdAlike) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner);
  // An id following the one group there is, zero, 2^63, which is one more than a signed 64-bit
  // integer can hold, and a number longer still. Reading the last two must neither fail with a
  // server error nor wrap round to another id.
  for (const std::string& id : {std::to_string(gid + 1), std::string("0"), std::string("9223372036854775808"),
                                std::string("99999999999999999999999")}) {
    // Adds the id to the messages of failures in this round, since the checks inside are the same
    // for each id.
    SCOPED_TRACE(id);
    for (const char* what : {"state", "export", "stats"})
      expect_error(owner.get("/api/g/" + id + "/" + what), 403, "이 그룹의 구성원이 아닙니다");
    expect_error(owner.post("/api/g/" + id + "/settings", JsonObject{}), 403, "이 그룹의 구성원이 아닙니다");
  }
  // Leading zeros name the same group.
  EXPECT_EQ(owner.get("/api/g/00" + std::to_string(gid) + "/state").status, 200);
}

TEST(Groups, SettingsNeedTheManager) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner, "점심팟");
  std::string code = group_code(srv, gid);
  Client mate(srv);
  ASSERT_EQ(mate.post("/api/join", JsonObject{{"code", code}}).status, 200);
  Client admin(srv, "127.0.0.1");
  // Leaves out exclude_week and member_edit. A form without a switch turns it off, so saving this
  // body sets both to 0.
  JsonObject body{{"name", "바뀐이름"}, {"include_new", true}, {"resp_threshold", 5}};

  // An administrator outside the group is turned away like anybody else.
  expect_error(admin.post(action(gid, "settings"), body), 403, "이 그룹의 구성원이 아닙니다");
  expect_error(mate.post(action(gid, "settings"), body), 403, "방장만 바꿀 수 있습니다");
  // Both refusals came before anything was written.
  EXPECT_EQ(group_cols(srv, gid), (GroupCols{"점심팟", 1, 1, 3, 1}));

  auto r = owner.post(action(gid, "settings"), body);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  // From the defaults 1, 1, 3, 1 to 1, 0, 5, 0: the two switches missing from the form are
  // cleared.
  EXPECT_EQ(group_cols(srv, gid), (GroupCols{"바뀐이름", 1, 0, 5, 0}));

  // After joining, the administrator manages the group.
  ASSERT_EQ(admin.post("/api/join", JsonObject{{"code", code}}).status, 200);
  // The right to manage comes from being an administrator who is a member, not from the role
  // stored in the row.
  EXPECT_EQ(membership(srv, gid, admin.uid())->role, "member");
  // This form lacks include_new, which drops to 0, and the name, which is kept: a missing switch
  // means off, while a missing name means no change.
  EXPECT_EQ(admin.post(action(gid, "settings"), JsonObject{{"member_edit", 1}, {"resp_threshold", 7}}).status, 200);
  EXPECT_EQ(group_cols(srv, gid), (GroupCols{"바뀐이름", 0, 0, 7, 1}));

  // Owning one group gives no say in another.
  Client other_owner(srv);
  int64_t other = make_group(other_owner, "저녁팟");
  // The owner of the first group joins the second as a plain member, so the refusal is about the
  // rights there and not about membership.
  ASSERT_EQ(owner.post("/api/join", JsonObject{{"code", group_code(srv, other)}}).status, 200);
  expect_error(owner.post(action(other, "settings"), body), 403, "방장만 바꿀 수 있습니다");
}

TEST(Groups, SettingsReadTheWholeForm) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner, "점심팟");
  // One form and the group's stored settings after it was sent.
  struct Case {
    const char* what;
    JsonObject body;
    GroupCols want;
  };
  // The cases share one group and run in this order, since a name that is kept is the one left by
  // an earlier case. Switches are on for any value that is not empty, zero, false or null, so an
  // array holding 0 counts as on. The threshold is 3 when absent and otherwise limited to 1 to 20,
  // so 99 becomes 20 and -4 becomes 1; 4.7 loses its fraction. An empty name is ignored, but one
  // of blanks is accepted and stripped to nothing.
  const Case cases[] = {
      {"empty form", {}, {"점심팟", 0, 0, 3, 0}},
      {"all set", {{"include_new", 1}, {"exclude_week", "yes"}, {"member_edit", JsonArray{0}}}, {"점심팟", 1, 1, 3, 1}},
      {"unset values",
       {{"include_new", 0}, {"exclude_week", ""}, {"member_edit", JsonObject{}}},
       {"점심팟", 0, 0, 3, 0}},
      {"false and null",
       {{"include_new", false}, {"exclude_week", nullptr}, {"member_edit", 0.0}},
       {"점심팟", 0, 0, 3, 0}},
      {"zero", {{"resp_threshold", 0}}, {"점심팟", 0, 0, 1, 0}},
      {"negative", {{"resp_threshold", -4}}, {"점심팟", 0, 0, 1, 0}},
      {"too many", {{"resp_threshold", 99}}, {"점심팟", 0, 0, 20, 0}},
      {"fraction", {{"resp_threshold", 4.7}}, {"점심팟", 0, 0, 4, 0}},
      {"text", {{"resp_threshold", " 7 "}}, {"점심팟", 0, 0, 7, 0}},
      {"true", {{"resp_threshold", true}}, {"점심팟", 0, 0, 1, 0}},
      {"edge", {{"resp_threshold", 20}}, {"점심팟", 0, 0, 20, 0}},
      {"new name", {{"name", "  새 이름  "}}, {"새 이름", 0, 0, 3, 0}},
      {"empty name keeps", {{"name", ""}}, {"새 이름", 0, 0, 3, 0}},
      {"null name keeps", {{"name", nullptr}}, {"새 이름", 0, 0, 3, 0}},
      {"number name keeps", {{"name", 5}}, {"새 이름", 0, 0, 3, 0}},
      {"array name keeps", {{"name", JsonArray{"x"}}}, {"새 이름", 0, 0, 3, 0}},
      {"long name", {{"name", std::string(31, 'x') + "yz"}}, {std::string(30, 'x'), 0, 0, 3, 0}},
      {"blank name empties", {{"name", "   "}}, {"", 0, 0, 3, 0}},
      {"absent name keeps", {}, {"", 0, 0, 3, 0}},
  };
  // Uses EXPECT throughout, so a failing case does not hide the ones after it; the label tells
  // which one it was.
  for (const Case& c : cases) {
    auto r = owner.post(action(gid, "settings"), c.body);
    EXPECT_EQ(r.status, 200) << c.what << ": " << r.body;
    EXPECT_EQ(group_cols(srv, gid), c.want) << c.what;
  }
}

TEST(Groups, UnreadableThresholdWritesNothing) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner, "점심팟");
  GroupCols before = group_cols(srv, gid);
  // Null is an error here although an absent threshold means 3. The text "4.5" is an error as
  // well, while the number 4.7 is accepted and cut to 4: a text has to be an integer.
  for (const Json& bad : {Json("abc"), Json(nullptr), Json(JsonArray{}), Json("4.5")}) {
    // Sends a valid new name along with the bad threshold. The comparison with the settings from
    // before shows that the name is not saved on its own.
    auto r = owner.post(action(gid, "settings"), JsonObject{{"name", "바뀜"}, {"resp_threshold", bad}});
    EXPECT_EQ(r.status, 500) << r.body;
    EXPECT_EQ(r.error().rfind("서버 오류: ", 0), 0u) << r.body;
    EXPECT_EQ(group_cols(srv, gid), before);
  }
}

TEST(Groups, OwnerLeavesAndComesBackAsMember) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv);
  int64_t gid = make_group(owner, "점심팟", "방장");
  std::string code = group_code(srv, gid);
  Client mate(srv);
  ASSERT_EQ(mate.post("/api/join", JsonObject{{"code", code}, {"nick", "영희"}}).status, 200);
  // One real place beside the two new-place entries, which makes the 3 rows counted after the
  // owner has left.
  ASSERT_EQ(owner.post(action(gid, "add"), JsonObject{{"name", "김밥"}}).status, 200);
  // Read now, because leaving deletes the row it is stored in.
  std::string first_joined = membership(srv, gid, owner.uid())->joined;

  auto r = owner.post(action(gid, "leave"), JsonObject{});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  EXPECT_FALSE(membership(srv, gid, owner.uid()));
  expect_error(owner.post(action(gid, "settings"), JsonObject{}), 403, "이 그룹의 구성원이 아닙니다");
  // Leaving twice is refused by the membership check, like any other action of an outsider.
  expect_error(owner.post(action(gid, "leave"), JsonObject{}), 403, "이 그룹의 구성원이 아닙니다");
  // The group, its list and the other members stay.
  EXPECT_EQ(group_cols(srv, gid).name, "점심팟");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM restaurants WHERE group_id = ?", {gid}), 3);
  EXPECT_TRUE(membership(srv, gid, mate.uid()));

  ASSERT_EQ(owner.post("/api/join", JsonObject{{"code", code}, {"nick", "돌아옴"}}).status, 200);
  auto back = membership(srv, gid, owner.uid());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->role, "member");
  EXPECT_EQ(back->nick, "돌아옴");
  // The return is a new membership with a new time, unlike joining again while still a member,
  // which keeps the old row.
  EXPECT_NE(back->joined, first_joined);
  // Coming back does not restore the role, and nobody else was promoted when the owner left, so
  // the group now has no owner.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM members WHERE group_id = ? AND role = 'owner'", {gid}), 0);
  expect_error(owner.post(action(gid, "settings"), JsonObject{}), 403, "방장만 바꿀 수 있습니다");

  // A member leaving touches nobody else's membership.
  ASSERT_EQ(mate.post(action(gid, "leave"), JsonObject{}).status, 200);
  EXPECT_FALSE(membership(srv, gid, mate.uid()));
  // The removal goes by visitor and not just by group, so the other member is still in.
  EXPECT_TRUE(membership(srv, gid, owner.uid()));
}

}  // namespace
}  // namespace lw::test
