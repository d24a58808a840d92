// One deleted group brought back from the copy taken before its deletion,
// while every other group keeps what it has written since; the copy list
// naming whose deletion each copy undoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/clock.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// Each test starts from two groups with the same restaurants. The fixture fills one with draws,
// votes, rules, a closed day and attendance, keeps its rows as text and deletes it over HTTP,
// which leaves a copy of the database behind. The tests then call the restore endpoints with that
// copy's name and compare rows read straight from the database file with the text kept earlier.
// The fixture's order carries the checks: the rows are read after the last write and before the
// deletion, and the clock moves just before the deletion, so the copy's name is known in advance.
LocalTime at(int day, int hour, int minute = 0) { return LocalTime{2026, 12, day, hour, minute, 0, 0}; }

std::string act(int64_t gid, const std::string& name) { return "/api/g/" + std::to_string(gid) + "/" + name; }

// Every row of the group in the tables that hold its data, ids included.
std::string group_rows(const std::string& db_path, int64_t gid) {
  // A read-only connection of its own beside the server's, so taking the picture cannot change
  // what is compared.
  Db db(db_path, SQLite::OPEN_READONLY);
  // Queries that can give several rows are ordered, so equal data gives equal text. Votes and
  // closed days are reached through their draw or restaurant. A new table with group data needs a
  // query here, or its loss in a restore goes unnoticed.
  const std::vector<std::string> queries = {
      "SELECT id, name, code, include_new, exclude_week, resp_threshold, member_edit, created FROM groups WHERE id = ?",
      "SELECT group_id, uid, nick, role, joined FROM members WHERE group_id = ? ORDER BY joined, uid",
      "SELECT id, group_id, name, kind, memo, active, category FROM restaurants WHERE group_id = ? ORDER BY id",
      "SELECT id, group_id, kind, name, d, ts, status, by_uid, category FROM spins WHERE group_id = ? ORDER BY id",
      "SELECT v.spin_id, v.uid, v.vote FROM votes v JOIN spins s ON s.id = v.spin_id WHERE s.group_id = ? "
      "ORDER BY v.spin_id, v.uid",
      "SELECT id, group_id, kind, name, d, spin_id, changed_from FROM visits WHERE group_id = ? ORDER BY id",
      "SELECT group_id, recent_days, lunch_at, confirm_min_likes FROM group_rules WHERE group_id = ?",
      "SELECT c.restaurant_id, c.day FROM closed_days c JOIN restaurants r ON r.id = c.restaurant_id "
      "WHERE r.group_id = ? ORDER BY c.restaurant_id, c.day",
      "SELECT group_id, d, uid, going, seq FROM attendance WHERE group_id = ? ORDER BY seq",
  };
  std::string out;
  for (const std::string& sql : queries) {
    SQLite::Statement q(db, sql);
    // Each query has exactly one placeholder, the group's id, so the same bind serves the whole
    // list.
    q.bind(1, gid);
    while (q.executeStep()) {
      // NULL is spelled out, so a column that comes back as an empty string instead of NULL still
      // makes the texts differ.
      for (int i = 0; i < q.getColumnCount(); ++i)
        out += (q.getColumn(i).isNull() ? std::string("NULL") : q.getColumn(i).getString()) + "|";
      out += "\n";
    }
    // The mark is written even for a table without rows, so a row cannot pass for one of the next
    // table. An id with no data gives nine bare marks.
    out += "--\n";
  }
  return out;
}

class RestoreGroup : public ::testing::Test {
 protected:
  // A failed ASSERT in here keeps the test body from running, so no test works on a half-built
  // group.
  void SetUp() override {
    srv.mark_setup_done();
    design = make_group(admin, "디자인팀", "민수");
    dev = make_group(admin, "개발팀", "민수");
    ASSERT_EQ(mate.post("/api/join", JsonObject{{"code", group_code(srv, design)}, {"nick", "지은"}}).status, 200);
    for (int64_t g : {design, dev})
      for (const char* name : {"김밥천국", "홍콩반점"})
        ASSERT_EQ(admin.post(act(g, "add"), JsonObject{{"name", name}, {"category", "분식"}}).status, 200);
    // A draw liked and confirmed, and one left open with a vote on it.
    ASSERT_EQ(admin.post(act(design, "spin"), JsonObject{}).status, 200);
    // The id is read back from the group's state; the variable is used again below for the dessert
    // draw.
    int64_t spin = admin.get(act(design, "state")).json().get("spin")->get("id")->as_int();
    ASSERT_EQ(mate.post(act(design, "vote"), JsonObject{{"spin_id", spin}, {"vote", 1}}).status, 200);
    ASSERT_EQ(mate.post(act(design, "confirm"), JsonObject{{"spin_id", spin}}).status, 200);
    ASSERT_EQ(admin.post(act(design, "spin"), JsonObject{{"kind", "dessert"}}).status, 200);
    spin = admin.get(act(design, "state") + "?kind=dessert").json().get("spin")->get("id")->as_int();
    ASSERT_EQ(mate.post(act(design, "vote"), JsonObject{{"spin_id", spin}, {"vote", -1}}).status, 200);
    // Its rules, a closed day and today's answers are the group's too.
    ASSERT_EQ(
        admin
            .post(act(design, "rules"), JsonObject{{"recent_days", 3}, {"lunch_at", "11:40"}, {"confirm_min_likes", 2}})
            .status,
        200);
    // Both groups have a restaurant of this name, so the lookup needs the group id as well.
    const int64_t place = scalar(srv, "SELECT id FROM restaurants WHERE group_id = ? AND name = '김밥천국'", {design});
    ASSERT_EQ(admin.post(act(design, "closed"), JsonObject{{"id", place}, {"days", JsonArray{2, 6}}}).status, 200);
    ASSERT_EQ(mate.post(act(design, "attend"), JsonObject{{"going", true}}).status, 200);
    srv.wait_for_copies();

    // Taken after the last write and before the deletion; this text is what a restore has to
    // reproduce.
    before = group_rows(srv.db_path(), design);
    // The deletion's copy is named by this moment: day 1 at 13:15 gives 2026-12-01T1315 in the
    // name held in `copy`.
    clock->set(at(1, 13, 15));
    ASSERT_EQ(admin.post("/api/admin/delgroup", JsonObject{{"group_id", design}}).status, 200);
    ASSERT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups WHERE id = ?", {design}), 0);
  }

  // Declared before the server that is built on it; the clients follow the server for the same
  // reason. The test keeps its own pointer so it can move the time while the server runs.
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at(1, 9));
  TestServer srv{TestEnv{clock}};
  Client admin{srv, "127.0.0.1"};
  Client mate{srv, "127.0.0.2"};
  int64_t design = 0, dev = 0;
  std::string before;
  const std::string copy = "ladlewheel-2026-12-01T1315-delgroup.db";
};

TEST_F(RestoreGroup, TheCopyListNamesTheDeletedGroup) {
  Json list = admin.get("/api/admin/backups").json();
  const JsonArray& copies = list.get("backups")->as_array();
  // Stops before copies[0] and copies.back() would reach into an empty list.
  ASSERT_FALSE(copies.empty());
  // The deletion's copy is expected first and a daily one last.
  EXPECT_EQ(copies[0].get("name")->as_string(), copy);
  // The whole list of keys is compared in order, so an added, missing or moved key fails.
  EXPECT_EQ(keys(copies[0]), (std::vector<std::string>{"name", "time", "kind", "size", "groups", "group"}));
  EXPECT_EQ(to_json(*copies[0].get("group")), "{\"id\": " + std::to_string(design) + ", \"name\": \"디자인팀\"}");
  // A daily copy was taken for no group.
  EXPECT_TRUE(copies.back().get("group")->is_null());
}

TEST_F(RestoreGroup, OneGroupComesBackAndTheOthersKeepTheirNewerWrites) {
  // The other group goes on after the deletion.
  clock->set(at(1, 13, 30));
  ASSERT_EQ(admin.post(act(dev, "add"), JsonObject{{"name", "새로 생긴 집"}}).status, 200);
  ASSERT_EQ(admin.post(act(dev, "spin"), JsonObject{}).status, 200);
  // These writes come fifteen minutes after the copy was taken, so the copy lacks them. Putting
  // the whole file back would lose them, and the comparison with this text would show it.
  const std::string dev_now = group_rows(srv.db_path(), dev);

  HttpResponse r = admin.post("/api/admin/restore_group", JsonObject{{"name", copy}, {"group_id", design}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\": true, \"group_id\": " + std::to_string(design) + ", \"name\": \"디자인팀\"}");
  // Ids are part of the text, so a group rebuilt under new ids would fail even with the same
  // names.
  EXPECT_EQ(group_rows(srv.db_path(), design), before);
  EXPECT_EQ(group_rows(srv.db_path(), dev), dev_now);
  // The members see their group as it was, the open draw and its vote included.
  Json st = mate.get(act(design, "state") + "?kind=dessert").json();
  // Both numbers come from the mate's single -1 vote in the fixture: one vote against, and the
  // asker's own. The one entry in hist is the confirmed draw.
  EXPECT_EQ(st.get("spin")->get("down")->as_int(), 1);
  EXPECT_EQ(st.get("spin")->get("mine")->as_int(), -1);
  EXPECT_EQ(st.get("hist")->as_array().size(), 1u);
  // The note stays in the copy: the live database never holds one.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'copy_note'"), 0);

  // The same request once more: the group exists again, so it is refused.
  expect_error(admin.post("/api/admin/restore_group", JsonObject{{"name", copy}, {"group_id", design}}), 400,
               "그 그룹은 지금도 있습니다. 지워진 그룹만 되살릴 수 있습니다");
}

TEST_F(RestoreGroup, RefusalsChangeNothing) {
  // A fresh client at an address other than the administrator's 127.0.0.1.
  Client lan(srv, "127.0.0.2");
  struct Case {
    Client* who;
    JsonObject body;
    int status;
    std::string message;
  };
  // Each body departs from a good request in one way: a path out of the folder, a name one minute
  // off (1316 for 1315), no name, a living group, an unknown id, no id. The copy also holds `dev`,
  // so that refusal rests on the group being alive and not on its absence from the copy.
  const std::vector<Case> cases = {
      {&lan, {{"name", copy}, {"group_id", design}}, 403, "관리자만 되돌릴 수 있습니다"},
      {&admin, {{"name", "../ladlewheel.db"}, {"group_id", design}}, 400, "그런 백업이 없습니다"},
      {&admin, {{"name", "ladlewheel-2026-12-01T1316-delgroup.db"}, {"group_id", design}}, 400, "그런 백업이 없습니다"},
      {&admin, {{"group_id", design}}, 400, "그런 백업이 없습니다"},
      {&admin, {{"name", copy}, {"group_id", dev}}, 400, "그 그룹은 지금도 있습니다. 지워진 그룹만 되살릴 수 있습니다"},
      {&admin, {{"name", copy}, {"group_id", 999}}, 400, "이 백업에는 그 그룹이 없습니다"},
      {&admin, {{"name", copy}}, 400, "이 백업에는 그 그룹이 없습니다"},
  };
  const std::string db_before = group_rows(srv.db_path(), dev);
  for (const Case& c : cases) {
    expect_error(c.who->post("/api/admin/restore_group", c.body), c.status, c.message);
    // Checked after each case, so a refusal that still brought the group back is reported with its
    // message.
    EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups WHERE id = ?", {design}), 0) << c.message;
  }
  EXPECT_EQ(group_rows(srv.db_path(), dev), db_before);
}

TEST_F(RestoreGroup, TakenIdsOrCodeRefuseTheWholeGroup) {
  // A newer row under one of the group's ids (possible after the whole
  // database went back to an older copy), then a newer group with its code.
  {
    // Takes the highest draw id of the deleted group from the copy and gives it to a new draw of
    // the other group. The braces close both connections before the server is asked to write.
    Db source(srv.data_dir() + "/backups/" + copy, SQLite::OPEN_READONLY);
    SQLite::Statement q(source, "SELECT MAX(id) FROM spins WHERE group_id = ?");
    q.bind(1, design);
    ASSERT_TRUE(q.executeStep());
    Db db = srv.db();
    db.exec("INSERT INTO spins (id, group_id, kind, name, d, ts, status, by_uid) VALUES (" +
            std::to_string(q.getColumn(0).getInt64()) + ", " + std::to_string(dev) +
            ", 'meal', 'x', '2026-12-01', '2026-12-01T13:20:00', 'open', 'ab')");
  }
  const std::string body_copy = copy;
  HttpResponse r = admin.post("/api/admin/restore_group", JsonObject{{"name", body_copy}, {"group_id", design}});
  expect_error(r, 400, "‘디자인팀’ 그룹을 되살리지 못했습니다: 그 뒤에 생긴 기록과 번호가 겹칩니다");
  // No group has the id 987654, so its text is nothing but the marks; equality means that none of
  // the listed tables kept a row.
  EXPECT_EQ(group_rows(srv.db_path(), design), group_rows(srv.db_path(), 987654));  // nothing of it came back

  {
    // The clashing draw is still in place, so the expected message also shows that a taken code is
    // reported ahead of taken ids.
    Db source(srv.data_dir() + "/backups/" + copy, SQLite::OPEN_READONLY);
    SQLite::Statement q(source, "SELECT code FROM groups WHERE id = ?");
    q.bind(1, design);
    ASSERT_TRUE(q.executeStep());
    Db db = srv.db();
    SQLite::Statement u(db, "UPDATE groups SET code = ? WHERE id = ?");
    u.bind(1, q.getColumn(0).getString());
    u.bind(2, dev);
    u.exec();
  }
  expect_error(admin.post("/api/admin/restore_group", JsonObject{{"name", body_copy}, {"group_id", design}}), 400,
               "‘디자인팀’ 그룹을 되살리지 못했습니다: 그 공유코드를 지금은 다른 그룹이 씁니다");
}

TEST_F(RestoreGroup, AWholeRestoreLeavesTheNoteBehind) {
  // The copy is named in the query and the body stays empty. The whole file goes back, so the
  // deleted group returns with it, ids included.
  HttpResponse r = admin.post_text("/api/admin/restore?name=" + copy, "");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(group_rows(srv.db_path(), design), before);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'copy_note'"), 0);
}

}  // namespace
}  // namespace lw::test
