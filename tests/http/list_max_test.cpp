// The longest list a group may hold, on every way of adding places.
#include <gtest/gtest.h>

#include <string>

#include "groups/list_edit.hpp"
#include "lists/list_code.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

class ListMax : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟");
  }

  // Fills the list directly up to `listed` active places (NEW_NAME aside).
  void fill_to(int64_t listed) {
    Db db = srv.db();
    SQLite::Transaction tx(db);
    for (int64_t i = listed_count(db, gid); i < listed; ++i) add_place(db, gid, "filler" + std::to_string(i));
    tx.commit();
  }

  int64_t listed() {
    Db db = srv.db();
    return listed_count(db, gid);
  }

  std::string act(const std::string& a) { return "/api/g/" + std::to_string(gid) + "/" + a; }

  TestServer srv;
  Client owner{srv, "127.0.0.2"};
  int64_t gid = 0;
};

// The two refusals, as the user reads them.
const std::string FULL =
    "목록이 가득 찼습니다: 한 그룹의 목록은 3000곳까지입니다. 아무것도 추가하지 않았습니다. 쓰지 않는 식당을 지운 "
    "뒤에 다시 해 보세요";
std::string short_of_room(const std::string& room) {
  return "목록에 자리가 모자랍니다: 한 그룹의 목록은 3000곳까지라 " + room +
         "곳만 더 넣을 수 있는데, 새로 넣을 식당이 그보다 많아 아무것도 추가하지 않았습니다";
}

TEST_F(ListMax, EveryWayOfAddingStopsAtTheMaximumAndAddsNothingThatDoesNotFit) {
  ASSERT_EQ(LIST_MAX, 3000);
  fill_to(LIST_MAX - 3);
  const std::string three_left = short_of_room("3");

  // Four new places where three fit: upload, paste and import all refuse the
  // whole batch and leave the list as it was.
  const std::string four = "새집1\n새집2\n새집3\n새집4\n";
  auto r = owner.post_text(act("upload") + "?name=list.csv", four);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), three_left);
  r = owner.post(act("paste"), JsonObject{{"text", four}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), three_left);
  std::string code = encode_list_code(
      {{"새집1", "meal", "", ""}, {"새집2", "meal", "", ""}, {"새집3", "meal", "", ""}, {"새집4", "dessert", "", ""}});
  r = owner.post(act("import"), JsonObject{{"code", code}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), three_left);
  EXPECT_EQ(listed(), LIST_MAX - 3);

  // Places already listed take no room: a batch of three new ones and many
  // known ones fits exactly.
  r = owner.post(act("paste"), JsonObject{{"text", "filler1\nfiller2\n새집1\n새집2\n새집3\nfiller3\n"}});
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\": true, \"added\": 3, \"skipped\": 3}");
  EXPECT_EQ(listed(), LIST_MAX);

  // Full: a single add is refused with the full-list message; a name that is
  // already listed still gets its own answer.
  r = owner.post(act("add"), JsonObject{{"name", "하나 더"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), FULL);
  r = owner.post(act("add"), JsonObject{{"name", "새집1"}});
  EXPECT_EQ(r.error(), "이미 있거나 쓸 수 없는 이름입니다");
  r = owner.post_text(act("upload") + "?name=list.csv", "filler7\n새집2\n");
  EXPECT_EQ(r.body, "{\"ok\": true, \"added\": 0, \"skipped\": 2}");

  // Removing a place makes room again; bringing a removed one back takes room.
  int64_t id;
  {
    Db db = srv.db();
    id = db.execAndGet("SELECT id FROM restaurants WHERE name = 'filler5'").getInt64();
  }
  ASSERT_EQ(owner.post(act("del"), JsonObject{{"id", id}}).status, 200);
  EXPECT_EQ(owner.post(act("add"), JsonObject{{"name", "하나 더"}}).status, 200);
  ASSERT_EQ(owner.post(act("del"), JsonObject{{"id", id}}).status, 200);  // already removed: no change
  r = owner.post(act("add"), JsonObject{{"name", "filler5"}});
  EXPECT_EQ(r.error(), FULL);
  EXPECT_EQ(listed(), LIST_MAX);
}

TEST_F(ListMax, AHugeUploadIsRefusedQuicklyAndWritesNothing) {
  // 45,000 distinct names (as many rows as one import reads) into an empty
  // list: merging stops at the maximum instead of writing them all first.
  std::string csv;
  for (int i = 0; i < 45000; ++i) csv += "place" + std::to_string(i) + "\n";
  auto r = owner.post_text(act("upload") + "?name=big.csv", csv);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), short_of_room("3000"));
  EXPECT_EQ(listed(), 0);
}

}  // namespace
}  // namespace lw::test
