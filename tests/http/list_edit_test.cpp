// The list actions add, edit and del over HTTP.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// Drives one group's list through its HTTP actions, then reads the restaurants table directly,
// because an answer alone does not show what was stored. A new server is built for each test, with
// a group made by owner and joined by mate, while stranger stays outside. Requests go through act,
// and the lookup helpers open their own connection afterwards to see the rows. Removal is a flag:
// a removed row can still be found, with active 0, and many checks rest on that.
const std::string NEW_PLACE = "안 가본 데 가기";

struct Place {
  int64_t id;
  std::string name, kind, category, memo;
  int64_t active;
};

class ListEdit : public ::testing::Test {
 protected:
  // Setup is marked done before the group is made, and the group must exist before its code can be
  // looked up. The join is checked with EXPECT because gtest's ASSERT macros return from the
  // function and cannot be used in a constructor.
  ListEdit() : owner(srv), mate(srv), stranger(srv) {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟");
    EXPECT_EQ(mate.post("/api/join", JsonObject{{"code", group_code(srv, gid)}}).status, 200);
  }

  HttpResponse act(Client& who, const std::string& name, const JsonObject& body) {
    return who.post("/api/g/" + std::to_string(gid) + "/" + name, body);
  }
  HttpResponse add(const std::string& name, const std::string& kind = "meal", const std::string& category = "",
                   const std::string& memo = "") {
    return act(owner, "add", {{"name", name}, {"kind", kind}, {"category", category}, {"memo", memo}});
  }

  // Searches the fixture's group alone and does not filter on active, so a removed entry is
  // returned too. No value means that no row has this name and kind.
  std::optional<Place> find(const std::string& name, const std::string& kind = "meal") {
    Db db = srv.db();
    SQLite::Statement q(db,
                        "SELECT id, name, kind, category, memo, active FROM restaurants "
                        "WHERE group_id = ? AND kind = ? AND name = ?");
    q.bind(1, gid);
    q.bind(2, kind);
    q.bind(3, name);
    if (!q.executeStep()) return std::nullopt;
    return Place{q.getColumn(0).getInt64(),  q.getColumn(1).getString(), q.getColumn(2).getString(),
                 q.getColumn(3).getString(), q.getColumn(4).getString(), q.getColumn(5).getInt64()};
  }
  // Turns the id into a name and kind and hands them to find, which looks in gid, so this is meant
  // for ids of the fixture's group. A deleted row gives no value at the first query.
  std::optional<Place> by_id(int64_t id) {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT name, kind FROM restaurants WHERE id = ?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return find(q.getColumn(0).getString(), q.getColumn(1).getString());
  }
  // The id of a meal entry of any group.
  int64_t place_id(int64_t group_id, const std::string& name) {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT id FROM restaurants WHERE group_id = ? AND kind = 'meal' AND name = ?");
    q.bind(1, group_id);
    q.bind(2, name);
    // ASSERT cannot be used in a function that returns a value. Without a row the test is marked
    // as failed here and getColumn then throws.
    EXPECT_TRUE(q.executeStep()) << name;
    return q.getColumn(0).getInt64();
  }
  // Removed entries and the pseudo-places count as well.
  int64_t count() {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT COUNT(*) FROM restaurants WHERE group_id = ?");
    q.bind(1, gid);
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  // Compares the whole body, so the message goes in unescaped and must hold no quote or backslash.
  static void expect_error(const HttpResponse& r, int status, const std::string& message) {
    EXPECT_EQ(r.status, status) << r.body;
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"" + message + "\"}");
  }

  // Declared before the clients because they are constructed from it; members are destroyed in
  // reverse order, so the server outlives them.
  TestServer srv;
  Client owner, mate, stranger;
  int64_t gid = 0;
};

TEST_F(ListEdit, AddOnceAndOnlyOnce) {
  // All three texts are sent with blanks around them and must be stored trimmed.
  auto r = add(" 김밥 ", "meal", " 분식 ", " 싸다 ");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  auto p = find("김밥");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->category, "분식");
  EXPECT_EQ(p->memo, "싸다");
  EXPECT_EQ(p->active, 1);

  expect_error(add("김밥"), 400, "이미 있거나 쓸 수 없는 이름입니다");
  // The other kind is a list of its own.
  EXPECT_EQ(add("김밥", "dessert").status, 200);
  EXPECT_NE(find("김밥", "dessert")->id, p->id);

  for (const char* bad : {"", "   ", "안 가본 데 가기", " 안 가본 데 가기 "})
    expect_error(add(bad), 400, "이미 있거나 쓸 수 없는 이름입니다");
  // A body without a name is answered like an empty name.
  expect_error(act(owner, "add", {}), 400, "이미 있거나 쓸 수 없는 이름입니다");
  // The two rows a new group starts with plus one 김밥 of each kind; none of the refused adds left a
  // row.
  EXPECT_EQ(count(), 4);

  // Names are cut, not refused: of these 35 characters the first 30 are kept.
  std::string name35 = std::string(30, 'a') + "bcdef";
  EXPECT_EQ(add(name35).status, 200);
  EXPECT_TRUE(find(std::string(30, 'a')));
}

TEST_F(ListEdit, AddKindFallsBackToMeal) {
  // An unknown word, a value that is not text and an absent kind all end up as meal.
  EXPECT_EQ(act(owner, "add", {{"name", "라면"}, {"kind", "snack"}}).status, 200);
  EXPECT_EQ(act(owner, "add", {{"name", "우동"}, {"kind", 1}}).status, 200);
  EXPECT_EQ(act(owner, "add", {{"name", "국수"}}).status, 200);
  EXPECT_EQ(act(owner, "add", {{"name", "빙수"}, {"kind", "dessert"}}).status, 200);
  for (const char* n : {"라면", "우동", "국수"}) EXPECT_TRUE(find(n, "meal")) << n;
  EXPECT_TRUE(find("빙수", "dessert"));
  // Members may add while the group lets them.
  EXPECT_EQ(act(mate, "add", {{"name", "쌀국수"}, {"memo", 2024}}).status, 200);
  // A number sent as a memo is stored as its digits.
  EXPECT_EQ(find("쌀국수")->memo, "2024");
}

// A duplicate add does not even fill texts that are still blank, unlike an upload, which fills a
// blank memo of a place it skips.
TEST_F(ListEdit, RefusedAddLeavesTheEntryAsItWas) {
  ASSERT_EQ(add("김밥", "meal", "", "").status, 200);
  expect_error(add("김밥", "meal", "분식", "싸다"), 400, "이미 있거나 쓸 수 없는 이름입니다");
  auto p = find("김밥");
  EXPECT_EQ(p->category, "");
  EXPECT_EQ(p->memo, "");
}

TEST_F(ListEdit, RemoveAndAddBackKeepsTheEntry) {
  ASSERT_EQ(add("김밥", "meal", "분식", "싸다").status, 200);
  int64_t id = find("김밥")->id;
  auto r = act(owner, "del", {{"id", id}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  EXPECT_EQ(find("김밥")->active, 0);

  // Adding a removed name revives the old row under its old id. The new texts replace the old ones
  // even when empty: the memo goes from "싸다" to "".
  ASSERT_EQ(add("김밥", "meal", "한식", "").status, 200);
  auto p = find("김밥");
  EXPECT_EQ(p->id, id);
  EXPECT_EQ(p->active, 1);
  EXPECT_EQ(p->category, "한식");
  EXPECT_EQ(p->memo, "");
}

// The action answers 200 whether or not it removed something, so each case has to look at the row
// itself.
TEST_F(ListEdit, RemoveTouchesOnlyRealEntriesOfThisGroup) {
  ASSERT_EQ(add("김밥").status, 200);
  int64_t pseudo = find(NEW_PLACE)->id;
  EXPECT_EQ(act(owner, "del", {{"id", pseudo}}).status, 200);
  EXPECT_EQ(find(NEW_PLACE)->active, 1);

  // An entry of another group is out of reach, and a missing id is no error.
  Client other(srv);
  int64_t theirs_gid = make_group(other, "저녁팟");
  ASSERT_EQ(other.post("/api/g/" + std::to_string(theirs_gid) + "/add", JsonObject{{"name", "냉면"}}).status, 200);
  int64_t theirs = place_id(theirs_gid, "냉면");
  EXPECT_EQ(act(owner, "del", {{"id", theirs}}).status, 200);
  {
    // Read by id directly, since find and by_id end in the fixture's own group.
    Db db = srv.db();
    SQLite::Statement still(db, "SELECT active FROM restaurants WHERE id = ?");
    still.bind(1, theirs);
    ASSERT_TRUE(still.executeStep());
    EXPECT_EQ(still.getColumn(0).getInt64(), 1);
  }

  EXPECT_EQ(act(owner, "del", {}).status, 200);
  EXPECT_EQ(act(owner, "del", {{"id", 999999}}).status, 200);
  // The id is read as an integer: a text of digits works, other texts fail.
  EXPECT_EQ(act(owner, "del", {{"id", std::to_string(find("김밥")->id)}}).status, 200);
  EXPECT_EQ(find("김밥")->active, 0);
  auto r = act(owner, "del", {{"id", "abc"}});
  EXPECT_EQ(r.status, 500);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // detail after the prefix is left open.
  EXPECT_EQ(r.error().rfind("서버 오류: ", 0), 0u);
}

TEST_F(ListEdit, EditRenamesAndReplacesTexts) {
  ASSERT_EQ(add("김밥", "dessert", "분식", "싸다").status, 200);
  int64_t id = find("김밥", "dessert")->id;
  // No kind is sent and the entry stays a dessert. The name is trimmed and the category is cut
  // from 25 characters to 20.
  auto r = act(owner, "edit", {{"id", id}, {"name", "  참치김밥  "}, {"category", std::string(25, 'c')}});
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\": true}");
  EXPECT_FALSE(find("김밥", "dessert"));
  auto p = find("참치김밥", "dessert");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, id);
  EXPECT_EQ(p->category, std::string(20, 'c'));
  EXPECT_EQ(p->memo, "");  // absent memo: empty

  // The same name with new texts is fine; a removed entry stays removed.
  ASSERT_EQ(act(owner, "del", {{"id", id}}).status, 200);
  // The entry's own row does not count as a clash with its name. The memo is cut from 61
  // characters to 60.
  EXPECT_EQ(act(owner, "edit", {{"id", id}, {"name", "참치김밥"}, {"memo", std::string(61, 'm')}}).status, 200);
  p = find("참치김밥", "dessert");
  EXPECT_EQ(p->active, 0);
  EXPECT_EQ(p->memo, std::string(60, 'm'));
  EXPECT_EQ(p->kind, "dessert");
}

TEST_F(ListEdit, EditRefusesWhatCannotBeEdited) {
  ASSERT_EQ(add("김밥").status, 200);
  int64_t id = find("김밥")->id;
  int64_t pseudo = find(NEW_PLACE)->id;
  Client other(srv);
  int64_t theirs_gid = make_group(other, "저녁팟");
  ASSERT_EQ(other.post("/api/g/" + std::to_string(theirs_gid) + "/add", JsonObject{{"name", "냉면"}}).status, 200);
  int64_t theirs = place_id(theirs_gid, "냉면");
  // In order: no id, an unknown id, another group's entry, a pseudo-place, no name, a blank name,
  // and the reserved name both plain and wrapped in whitespace. The last shows that trimming comes
  // before the comparison.
  const JsonObject refused[] = {
      {{"name", "라면"}},
      {{"id", 999999}, {"name", "라면"}},
      {{"id", theirs}, {"name", "라면"}},
      {{"id", pseudo}, {"name", "라면"}},
      {{"id", id}},
      {{"id", id}, {"name", "  "}},
      {{"id", id}, {"name", NEW_PLACE}},
      {{"id", id}, {"name", " " + NEW_PLACE + "\t"}},
  };
  for (const JsonObject& body : refused) expect_error(act(owner, "edit", body), 400, "수정할 수 없는 식당입니다");
  // Both entries still carry their old names, so no refused edit wrote anything.
  EXPECT_TRUE(find("김밥"));
  EXPECT_TRUE(find(NEW_PLACE));

  // A missing id is refused with 400 above, while an id that is not a number is a server error.
  auto r = act(owner, "edit", {{"id", "abc"}, {"name", "라면"}});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error().rfind("서버 오류: ", 0), 0u);
  EXPECT_TRUE(find("김밥"));
}

TEST_F(ListEdit, EditMeetsAnotherEntryOfTheNewName) {
  ASSERT_EQ(add("A", "meal", "원래", "A의 메모").status, 200);
  ASSERT_EQ(add("B", "meal", "비", "B의 메모").status, 200);
  ASSERT_EQ(add("B", "dessert").status, 200);
  int64_t a = find("A")->id, b = find("B")->id;

  // The meal "B" is active, so it blocks the rename and both rows stay as they were.
  expect_error(act(owner, "edit", {{"id", a}, {"name", "B"}}), 400, "같은 이름의 식당이 이미 있습니다");
  EXPECT_EQ(find("A")->memo, "A의 메모");
  EXPECT_EQ(find("B")->id, b);

  // A removed "B" gives way for good; the active one of the other kind stays.
  ASSERT_EQ(act(owner, "del", {{"id", b}}).status, 200);
  EXPECT_EQ(act(owner, "edit", {{"id", a}, {"name", "B"}, {"category", "새"}}).status, 200);
  EXPECT_FALSE(find("A"));
  auto p = find("B");
  EXPECT_EQ(p->id, a);
  EXPECT_EQ(p->active, 1);
  EXPECT_EQ(p->category, "새");
  // The removed row was deleted outright, not just renamed: its id no longer exists, and its name
  // now belongs to a.
  EXPECT_FALSE(by_id(b));
  EXPECT_TRUE(find("B", "dessert"));

  // A removed entry may also take the name of another removed one.
  ASSERT_EQ(add("C").status, 200);
  ASSERT_EQ(add("D").status, 200);
  int64_t c = find("C")->id, d = find("D")->id;
  ASSERT_EQ(act(owner, "del", {{"id", c}}).status, 200);
  ASSERT_EQ(act(owner, "del", {{"id", d}}).status, 200);
  EXPECT_EQ(act(owner, "edit", {{"id", c}, {"name", "D"}}).status, 200);
  EXPECT_EQ(find("D")->id, c);
  // Taking over the name does not revive the entry.
  EXPECT_EQ(find("D")->active, 0);
  EXPECT_FALSE(by_id(d));
  // But not that of an active one, even while removed itself.
  ASSERT_EQ(add("E").status, 200);
  expect_error(act(owner, "edit", {{"id", c}, {"name", "E"}}), 400, "같은 이름의 식당이 이미 있습니다");
}

TEST_F(ListEdit, EditorGate) {
  // While member_edit is 0, only the manager changes the list.
  ASSERT_EQ(act(owner, "settings", {{"include_new", 1}, {"exclude_week", 1}}).status, 200);
  ASSERT_EQ(add("김밥").status, 200);
  int64_t id = find("김밥")->id;
  const std::string refused = "이 그룹은 방장만 식당을 바꿀 수 있습니다";
  expect_error(act(mate, "add", {{"name", "라면"}}), 403, refused);
  expect_error(act(mate, "edit", {{"id", id}, {"name", "라면"}}), 403, refused);
  expect_error(act(mate, "del", {{"id", id}}), 403, refused);
  EXPECT_FALSE(find("라면"));
  EXPECT_EQ(find("김밥")->active, 1);
  // A non-member gets the membership message even with editing closed to members, so that check
  // comes first. One body serves all three actions.
  for (const char* a : {"add", "edit", "del"})
    expect_error(act(stranger, a, {{"id", id}, {"name", "라면"}}), 403, "이 그룹의 구성원이 아닙니다");

  // An administrator member edits even so.
  Client admin(srv, "127.0.0.1");
  // Joining makes the administrator a member who did not create the group, the same position from
  // which mate was refused.
  ASSERT_EQ(admin.post("/api/join", JsonObject{{"code", group_code(srv, gid)}}).status, 200);
  EXPECT_EQ(act(admin, "edit", {{"id", id}, {"name", "라면"}}).status, 200);
  EXPECT_TRUE(find("라면"));
}

}  // namespace
}  // namespace lw::test
