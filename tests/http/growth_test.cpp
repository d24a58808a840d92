// The growth bounds through HTTP: new groups per address and day, groups in
// all, places per address and hour on every way of adding them; the
// administrator and the installing PC unbounded.
#include <gtest/gtest.h>

#include <string>

#include "access/admin.hpp"
#include "access/growth.hpp"
#include "groups/list_edit.hpp"
#include "lists/list_code.hpp"
#include "store/settings.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

class Growth : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    Db db = srv.db();
    put_set(db, "pin_hash", hash_pin("2468"));
  }
  int64_t count(const std::string& sql) {
    Db db = srv.db();
    return db.execAndGet(sql).getInt64();
  }
  // The window of the address's record ends now, as an hour or a day later.
  void window_over(const std::string& key) {
    Db db = srv.db();
    db.exec("UPDATE throttle SET until = 1, last_failure = 0 WHERE k = '" + key + "'");
  }
  HttpResponse create(Client& c, const std::string& name = "또 점심") {
    return c.post("/api/group", JsonObject{{"name", name}});
  }

  TestServer srv;
};

TEST_F(Growth, NewGroupsPerAddressAndDay) {
  Client lan(srv, "127.0.0.2");
  for (int i = 0; i < GROUP_CREATIONS.max; ++i) ASSERT_EQ(create(lan).status, 200) << i;
  // The eleventh, also from another browser at that address, is refused and writes nothing.
  Client same_address(srv, "127.0.0.2");
  for (Client* c : {&lan, &same_address}) {
    HttpResponse r = create(*c);
    EXPECT_EQ(r.status, 429);
    ASSERT_NE(r.header("Retry-After"), nullptr);
    int64_t wait = std::stoll(*r.header("Retry-After"));
    EXPECT_GT(wait, GROUP_CREATIONS.window - 600);
    EXPECT_LE(wait, GROUP_CREATIONS.window);
    EXPECT_EQ(r.error(), group_rate_message(wait));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM groups"), GROUP_CREATIONS.max);
  EXPECT_EQ(count("SELECT failures FROM throttle WHERE k = 'grow:groups:127.0.0.2'"), GROUP_CREATIONS.max);

  // Other addresses are not held up; the installing PC and a PIN session
  // are not bounded at all.
  Client colleague(srv, "127.0.0.3");
  EXPECT_EQ(create(colleague).status, 200);
  Client local(srv, "127.0.0.1");
  for (int i = 0; i < 2 * GROUP_CREATIONS.max; ++i) ASSERT_EQ(create(local).status, 200) << i;
  ASSERT_EQ(same_address.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
  EXPECT_EQ(create(same_address).status, 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM throttle WHERE k = 'grow:groups:127.0.0.1'"), 0);

  // A day later the address may make groups again.
  window_over("grow:groups:127.0.0.2");
  EXPECT_EQ(create(lan).status, 200);
  EXPECT_EQ(count("SELECT failures FROM throttle WHERE k = 'grow:groups:127.0.0.2'"), 1);
}

TEST_F(Growth, GroupsInAll) {
  {
    Db db = srv.db();
    SQLite::Transaction tx(db);
    SQLite::Statement ins(db, "INSERT INTO groups (name, code, created) VALUES ('옛 그룹', ?, '2026-01-01T12:00:00')");
    for (int64_t i = 0; i < GROUPS_MAX - 1; ++i) {
      ins.reset();
      ins.bind(1, "C" + std::to_string(100000 + i));
      ins.exec();
    }
    tx.commit();
  }
  Client lan(srv, "127.0.0.2"), colleague(srv, "127.0.0.3");
  EXPECT_EQ(create(lan).status, 200);  // the last one that fits
  HttpResponse r = create(colleague);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), groups_full_message());
  EXPECT_EQ(count("SELECT COUNT(*) FROM groups"), GROUPS_MAX);
  EXPECT_EQ(count("SELECT COUNT(*) FROM throttle WHERE k = 'grow:groups:127.0.0.3'"), 0);
  // The administrator can still make one (and clean up).
  Client local(srv, "127.0.0.1");
  EXPECT_EQ(create(local).status, 200);
}

std::string names(const std::string& prefix, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += prefix + std::to_string(i) + "\n";
  return out;
}

TEST_F(Growth, PlacesPerAddressAndHourOnEveryWayOfAdding) {
  Client lan(srv, "127.0.0.2");
  const std::string a = "/api/g/" + std::to_string(make_group(lan, "첫 팟")) + "/";
  const int64_t second = make_group(lan, "둘째 팟");
  const std::string b = "/api/g/" + std::to_string(second) + "/";
  HttpResponse r = lan.post(a + "paste", JsonObject{{"text", names("가게", PLACES_ADDED.max - 10)}});
  ASSERT_EQ(r.status, 200) << r.body;

  // Eleven new places where the address may add ten: every way refuses the
  // whole batch, into another group's empty list too.
  const std::string eleven = names("새집", 11);
  const std::string room_ten =
      "이 주소에서는 한 시간에 식당을 3000곳까지 추가할 수 있습니다. 지금은 10곳만 더 넣을 수 있는데";
  std::vector<CodeRow> code_rows;
  for (int i = 0; i < 11; ++i) code_rows.push_back({"코드집" + std::to_string(i), "meal", "", ""});
  for (HttpResponse refused :
       {lan.post(b + "paste", JsonObject{{"text", eleven}}), lan.post_text(b + "upload?name=list.csv", eleven),
        lan.post(b + "import", JsonObject{{"code", encode_list_code(code_rows)}})}) {
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(refused.error().rfind(room_ten, 0), 0u) << refused.error();
  }
  {
    Db db = srv.db();
    EXPECT_EQ(listed_count(db, second), 0);
  }

  // Places already listed cost nothing; ten new ones fit exactly.
  r = lan.post(a + "paste", JsonObject{{"text", "가게1\n가게2\n" + names("새집", 10)}});
  EXPECT_EQ(r.body, "{\"ok\": true, \"added\": 10, \"skipped\": 2}");
  r = lan.post(b + "add", JsonObject{{"name", "하나 더"}});
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.error().rfind(
                "이 주소에서는 한 시간에 식당을 3000곳까지 추가할 수 있습니다. 아무것도 추가하지 않았습니다. ", 0),
            0u)
      << r.error();

  // A colleague at another address, and the installing PC, still add.
  Client colleague(srv, "127.0.0.3"), local(srv, "127.0.0.1");
  const std::string code = group_code(srv, second);
  ASSERT_EQ(colleague.post("/api/join", JsonObject{{"code", code}}).status, 200);
  ASSERT_EQ(local.post("/api/join", JsonObject{{"code", code}}).status, 200);
  EXPECT_EQ(colleague.post(b + "add", JsonObject{{"name", "동료집"}}).status, 200);
  r = local.post(b + "paste", JsonObject{{"text", names("관리자집", 20)}});
  EXPECT_EQ(r.body, "{\"ok\": true, \"added\": 20, \"skipped\": 0}");
  EXPECT_EQ(count("SELECT COUNT(*) FROM throttle WHERE k = 'grow:places:127.0.0.1'"), 0);

  // An hour later the address may add again.
  window_over("grow:places:127.0.0.2");
  EXPECT_EQ(lan.post(b + "add", JsonObject{{"name", "하나 더"}}).status, 200);
}

}  // namespace
}  // namespace lw::test
