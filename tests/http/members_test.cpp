// Member actions over HTTP: changing one's nick, the manager removing a
// member and handing the owner's role on, the state's member keys, and the
// join that asks for another nick when one is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

std::string action(int64_t gid, const std::string& name) { return "/api/g/" + std::to_string(gid) + "/" + name; }

std::string nick_of(const TestServer& srv, int64_t gid, const std::string& uid) {
  Db db = srv.db();
  SQLite::Statement q(db, "SELECT nick || '/' || role FROM members WHERE group_id = ? AND uid = ?");
  q.bind(1, gid);
  q.bind(2, uid);
  return q.executeStep() ? q.getColumn(0).getString() : "<none>";
}

// The state's member key of the member with that nick.
std::string key_of(Client& c, int64_t gid, const std::string& nick) {
  // The state lists members and member_keys as parallel arrays, so the index of the nick is also
  // the index of its key. The client has to be a member of the group, since the state is refused
  // to others.
  Json st = c.get(action(gid, "state")).json();
  const JsonArray& members = st.get("members")->as_array();
  const JsonArray& keys = st.get("member_keys")->as_array();
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].get("nick")->as_string() == nick) return keys[i].as_string();
  // A nick that is not found marks the test as failed but lets it run on with an empty key. With
  // two equal nicks the loop returns the first one's key.
  ADD_FAILURE() << "no member " << nick;
  return {};
}

// One group with three members who enter in a fixed order: 민수 as owner, then 지은, then 철수. The
// state lists them in that order, and tests that index into member_keys rely on it.
struct Office {
  TestServer srv;
  Client owner{srv};
  Client mate{srv};
  Client other{srv};
  int64_t gid = 0;
  Office() {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟", "민수");
    std::string code = group_code(srv, gid);
    EXPECT_EQ(mate.post("/api/join", JsonObject{{"code", code}, {"nick", "지은"}}).status, 200);
    EXPECT_EQ(other.post("/api/join", JsonObject{{"code", code}, {"nick", "철수"}}).status, 200);
  }
};

// The cases run in order against one member, so each builds on the one before: a refused nick
// leaves the last accepted one in place, which is why "stored" repeats 영희 until the
// twenty-character nick gets through.
TEST(Members, NickRules) {
  Office o;
  struct Case {
    Json nick;
    int status;
    std::string error, stored;
  };
  // 14 + 6 = 20 syllables, which take 60 bytes in UTF-8, so the limit is shown to count characters
  // and not bytes. Blanks are trimmed before counting: the same nick with a blank on each side
  // still fits.
  const std::string twenty = "가나다라마바사아자차카타파하가나다라마바";
  const std::vector<Case> cases = {
      {Json("  영희  "), 200, "", "영희/member"},
      {Json(""), 400, "별명을 입력하세요", "영희/member"},
      {Json(" \t\u3000"), 400, "별명을 입력하세요", "영희/member"},
      {Json(), 400, "별명을 입력하세요", "영희/member"},
      {Json(twenty + "x"), 400, "별명은 20자까지 쓸 수 있습니다", "영희/member"},
      {Json(" " + twenty + " "), 200, "", twenty + "/member"},
      {Json("지은"), 400, "이 그룹에는 이미 ‘지은’ 별명이 있습니다. 다른 별명을 입력하세요", twenty + "/member"},
      {Json(" 민수"), 400, "이 그룹에는 이미 ‘민수’ 별명이 있습니다. 다른 별명을 입력하세요", twenty + "/member"},
      // One's own nick again is no clash.
      {Json(twenty), 200, "", twenty + "/member"},
  };
  for (const Case& k : cases) {
    JsonObject body;
    // A null nick in the table means that the key is left out of the request, which is answered
    // like an empty nick.
    if (!k.nick.is_null()) body.emplace_back("nick", k.nick);
    auto r = o.other.post(action(o.gid, "nick"), body);
    if (k.status == 200)
      EXPECT_EQ(r.body, "{\"ok\": true}") << to_json(k.nick);
    else
      expect_error(r, k.status, k.error);
    // The stored value is checked after refusals too, so a nick that is written first and rejected
    // afterwards would be noticed.
    EXPECT_EQ(nick_of(o.srv, o.gid, o.other.uid()), k.stored) << to_json(k.nick);
  }
  // Only one's own membership changes.
  EXPECT_EQ(nick_of(o.srv, o.gid, o.mate.uid()), "지은/member");
  Client stranger(o.srv);
  expect_error(stranger.post(action(o.gid, "nick"), JsonObject{{"nick", "x"}}), 403, "이 그룹의 구성원이 아닙니다");
}

// The order of the state's keys is part of the check: the listed 18 come first, followed directly
// by me, member_keys and draw_names.
TEST(Members, StateNamesEveryMemberByAKeyAfterThePartsMembers) {
  Office o;
  Json st = o.mate.get(action(o.gid, "state")).json();
  std::vector<std::string> k = keys(st);
  const std::vector<std::string> part = {"ok",         "group", "role",    "manage",  "can_edit", "kind",
                                         "category",   "cats",  "presets", "names",   "spin",     "confirmed",
                                         "can_respin", "rests", "hist",    "members", "now",      "can_spin"};
  // This has to be an ASSERT, because the iterator ranges below would run past the end of a
  // shorter list. More keys may follow the 21 checked here.
  ASSERT_GE(k.size(), part.size() + 3);
  EXPECT_EQ(std::vector<std::string>(k.begin(), k.begin() + static_cast<long>(part.size())), part);
  EXPECT_EQ(std::vector<std::string>(k.begin() + static_cast<long>(part.size()),
                                     k.begin() + static_cast<long>(part.size()) + 3),
            (std::vector<std::string>{"me", "member_keys", "draw_names"}));
  // The members keep their shape; the keys run beside them.
  EXPECT_EQ(to_json(*st.get("members")),
            "[{\"nick\": \"민수\", \"role\": \"owner\"}, {\"nick\": \"지은\", \"role\": \"member\"}, "
            "{\"nick\": \"철수\", \"role\": \"member\"}]");
  const JsonArray& mk = st.get("member_keys")->as_array();
  ASSERT_EQ(mk.size(), 3u);
  // The state was fetched by 지은, the second member, so "me" equals the key at index 1. For the
  // owner, further down, it is index 0.
  EXPECT_EQ(st.get("me")->as_string(), mk[1].as_string());
  EXPECT_NE(mk[0].as_string(), mk[1].as_string());
  EXPECT_NE(mk[1].as_string(), mk[2].as_string());
  // Everybody sees the same keys, and no key holds a visitor id.
  Json seen_by_owner = o.owner.get(action(o.gid, "state")).json();
  EXPECT_EQ(to_json(*seen_by_owner.get("member_keys")), to_json(*st.get("member_keys")));
  EXPECT_EQ(seen_by_owner.get("me")->as_string(), mk[0].as_string());
  // The whole state is searched as text, so a visitor id would be found in whatever field it
  // appeared.
  for (const std::string& uid : {o.owner.uid(), o.mate.uid(), o.other.uid()})
    EXPECT_EQ(to_json(st).find(uid), std::string::npos);
  // No draw has been made in this group yet, so there is no pool to name and the value is null.
  EXPECT_TRUE(st.get("draw_names")->is_null());
}

// Two filters are at work: the category the draw was made with and the one a viewer asks the state
// for. draw_names follows the first, names the second.
TEST(Members, DrawNamesAreThePoolOfTheDrawsOwnCategory) {
  Office o;
  for (auto [name, cat] : std::vector<std::pair<std::string, std::string>>{
           {"홍콩반점", "중식"}, {"짬뽕집", "중식"}, {"김밥집", "한식"}, {"국밥집", "한식"}, {"백반집", "한식"}})
    ASSERT_EQ(o.owner.post(action(o.gid, "add"), JsonObject{{"name", name}, {"category", cat}}).status, 200);
  ASSERT_EQ(o.owner.post(action(o.gid, "spin"), JsonObject{{"kind", "meal"}, {"category", "중식"}}).status, 200);

  // The query asks for 한식 in percent-encoded form while the draw was made over 중식, so the two
  // lists have to differ.
  Json filtered = o.mate.get(action(o.gid, "state") + "?kind=meal&category=%ED%95%9C%EC%8B%9D").json();
  // The draw is random, so the test accepts either of the two 중식 places and uses the actual result
  // to build the expected list of names.
  std::string drawn = filtered.get("spin")->get("name")->as_string();
  EXPECT_TRUE(drawn == "홍콩반점" || drawn == "짬뽕집") << drawn;
  EXPECT_EQ(to_json(*filtered.get("draw_names")), "[\"홍콩반점\", \"짬뽕집\"]");
  // names still answers the filter (with the draw appended, as before).
  EXPECT_EQ(to_json(*filtered.get("names")), "[\"김밥집\", \"국밥집\", \"백반집\", \"" + drawn + "\"]");

  // A draw over every category is drawn from all of them and the new place.
  ASSERT_EQ(o.owner.post(action(o.gid, "spin"), JsonObject{{"kind", "meal"}}).status, 200);
  Json all = o.mate.get(action(o.gid, "state") + "?kind=meal&category=%EC%A4%91%EC%8B%9D").json();
  // The five places added above plus the built-in one make 6, although the request filters by 중식,
  // which holds two.
  EXPECT_EQ(all.get("draw_names")->as_array().size(), 6u);
}

TEST(Members, ManagerRemovesAMember) {
  Office o;
  // The key is taken before the removal because key_of searches the current members and would no
  // longer find 지은 afterwards.
  std::string mate_key = key_of(o.owner, o.gid, "지은");
  // The mate votes first: the vote stays with its draw after the removal.
  ASSERT_EQ(o.owner.post(action(o.gid, "spin"), JsonObject{}).status, 200);
  int64_t spin = o.owner.get(action(o.gid, "state")).json().get("spin")->get("id")->as_int();
  ASSERT_EQ(o.mate.post(action(o.gid, "vote"), JsonObject{{"spin_id", spin}, {"vote", 1}}).status, 200);

  expect_error(o.other.post(action(o.gid, "remove_member"), JsonObject{{"member", mate_key}}), 403,
               "방장만 구성원을 내보낼 수 있습니다");
  // An unknown key and a missing one get the same answer as a member who has already gone, so
  // removing somebody twice is a plain 400.
  expect_error(o.owner.post(action(o.gid, "remove_member"), JsonObject{{"member", "0123456789abcdef"}}), 400,
               "그 구성원은 이미 이 그룹에 없습니다");
  expect_error(o.owner.post(action(o.gid, "remove_member"), JsonObject{}), 400, "그 구성원은 이미 이 그룹에 없습니다");
  // The manager's own key is refused with a pointer to leaving the group instead, so this action
  // cannot take the owner out.
  expect_error(o.owner.post(action(o.gid, "remove_member"), JsonObject{{"member", key_of(o.owner, o.gid, "민수")}}),
               400, "자신은 내보낼 수 없습니다. 그룹에서 나가려면 ‘그룹 나가기’를 누르세요");
  // None of the four refused requests above changed the mate's membership.
  EXPECT_EQ(nick_of(o.srv, o.gid, o.mate.uid()), "지은/member");

  EXPECT_EQ(o.owner.post(action(o.gid, "remove_member"), JsonObject{{"member", mate_key}}).body, "{\"ok\": true}");
  EXPECT_EQ(nick_of(o.srv, o.gid, o.mate.uid()), "<none>");
  // Removal deletes the membership row but not the votes: the one cast before it is still counted
  // for that draw.
  EXPECT_EQ(scalar(o.srv, "SELECT COUNT(*) FROM votes WHERE spin_id = ?", {spin}), 1);
  expect_error(o.mate.get(action(o.gid, "state")), 403, "이 그룹의 구성원이 아닙니다");
  expect_error(o.owner.post(action(o.gid, "remove_member"), JsonObject{{"member", mate_key}}), 400,
               "그 구성원은 이미 이 그룹에 없습니다");
}

TEST(Members, ManagerHandsTheOwnersRoleOn) {
  Office o;
  // The mate names itself as the new owner, so this also rules out a member taking the role
  // without the owner.
  expect_error(o.mate.post(action(o.gid, "hand_over"), JsonObject{{"member", key_of(o.mate, o.gid, "지은")}}), 403,
               "방장만 방장을 넘길 수 있습니다");
  EXPECT_EQ(o.owner.post(action(o.gid, "hand_over"), JsonObject{{"member", key_of(o.owner, o.gid, "지은")}}).body,
            "{\"ok\": true}");
  EXPECT_EQ(nick_of(o.srv, o.gid, o.mate.uid()), "지은/owner");
  EXPECT_EQ(nick_of(o.srv, o.gid, o.owner.uid()), "민수/member");
  // The former owner stays in the group as a plain member and loses the right to change settings
  // at once, while the new owner has it from the next request.
  expect_error(o.owner.post(action(o.gid, "settings"), JsonObject{}), 403, "방장만 바꿀 수 있습니다");
  EXPECT_EQ(o.mate.post(action(o.gid, "settings"), JsonObject{{"resp_threshold", 2}}).status, 200);

  // An administrator who is a member but not the owner manages the group:
  // handing the role to another member takes it from the owner.
  Client admin(o.srv, "127.0.0.1");
  ASSERT_EQ(admin.post("/api/join", JsonObject{{"code", group_code(o.srv, o.gid)}, {"nick", "관리"}}).status, 200);
  EXPECT_EQ(admin.post(action(o.gid, "hand_over"), JsonObject{{"member", key_of(admin, o.gid, "철수")}}).status, 200);
  EXPECT_EQ(nick_of(o.srv, o.gid, o.other.uid()), "철수/owner");
  EXPECT_EQ(nick_of(o.srv, o.gid, o.mate.uid()), "지은/member");
  // Two hand-overs have taken place by now. Counting the owner rows shows that each one demoted
  // the previous owner, and that the group has neither two owners nor none.
  EXPECT_EQ(scalar(o.srv, "SELECT COUNT(*) FROM members WHERE group_id = ? AND role = 'owner'", {o.gid}), 1);
  EXPECT_EQ(admin.post(action(o.gid, "remove_member"), JsonObject{{"member", key_of(admin, o.gid, "지은")}}).status,
            200);
  EXPECT_EQ(nick_of(o.srv, o.gid, o.mate.uid()), "<none>");
}

TEST(Members, JoinAsksForAnotherNickWhenAsked) {
  Office o;
  const std::string code = group_code(o.srv, o.gid);
  Client late(o.srv);
  // The nick is trimmed before it is compared, so blanks around 지은 do not get past the check. The
  // refusal stops the whole join: the next line finds no membership.
  expect_error(late.post("/api/join", JsonObject{{"code", code}, {"nick", " 지은 "}, {"unique_nick", true}}), 400,
               "이 그룹에는 이미 ‘지은’ 별명이 있습니다. 다른 별명을 입력하세요");
  EXPECT_EQ(nick_of(o.srv, o.gid, late.uid()), "<none>");
  ASSERT_EQ(late.post("/api/join", JsonObject{{"code", code}, {"nick", "지은2"}, {"unique_nick", true}}).status, 200);
  EXPECT_EQ(nick_of(o.srv, o.gid, late.uid()), "지은2/member");
  // A member joining again is not asked about their own nick.
  EXPECT_EQ(o.mate.post("/api/join", JsonObject{{"code", code}, {"nick", "지은"}, {"unique_nick", true}}).status, 200);
  // Without the request the join behaves as it always has: the nick is let in.
  Client twin(o.srv);
  EXPECT_EQ(twin.post("/api/join", JsonObject{{"code", code}, {"nick", "지은"}}).status, 200);
  // The group now has two members called 지은. A nick alone therefore does not identify a member,
  // which is why the actions on members take a key.
  EXPECT_EQ(nick_of(o.srv, o.gid, twin.uid()), "지은/member");
}

}  // namespace
}  // namespace lw::test
