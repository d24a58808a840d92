// The group state snapshot and /api/me at the sizes an office reaches, byte
// for byte, against replies recorded in tests/data/state_scale_replies.txt:
// three years of daily lunches (with visits of another group interleaved,
// visits without a spin, renamed ones and this week's), and a list of 3,000
// places. Replies longer than a few kilobytes are kept as their length and
// SHA-256; the shorter ones whole, so a difference shows where it is.
//
// With LW_RECORD_STATE_REPLIES=1 the test writes the file instead of
// comparing: only for a deliberate change of the replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/hash.hpp"
#include "draw/week.hpp"
#include "store/clock.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"
#include "tests/support/recording.hpp"

namespace lw::test {
namespace {

const std::string FIXTURE = std::string(LW_TEST_DATA) + "/state_scale_replies.txt";
constexpr size_t WHOLE_UP_TO = 16 * 1024;  // longer replies are kept as a digest
const std::string TODAY = "2026-12-16";    // a Wednesday

const char* const CATS[] = {"한식", "중식", "일식", "양식", "분식", "", "카페", "베이커리", "기타"};

class StateScaleReplies : public ::testing::Test {
 protected:
  void SetUp() override { srv.mark_setup_done(); }

  // A group made through the API with an owner and four members, its code fixed.
  int64_t group_of(const std::string& family, const std::string& code, std::vector<Client>& people) {
    people.emplace_back(srv);
    people.back().set_cookie_header("lw_uid=00000000000000" + family + "0");
    int64_t gid = make_group(people.back(), "점심팀 " + family, "팀장");
    srv.db().exec("UPDATE groups SET code = '" + code + "' WHERE id = " + std::to_string(gid));
    for (int i = 1; i < 5; ++i) {
      people.emplace_back(srv, "127.0.0.2");
      people.back().set_cookie_header("lw_uid=00000000000000" + family + std::to_string(i));
      HttpResponse r =
          people.back().post("/api/join", JsonObject{{"code", code}, {"nick", "동료" + std::to_string(i)}});
      EXPECT_EQ(r.status, 200) << r.body;
    }
    return gid;
  }

  // `count` places of the group, kinds and categories cycling, every 13th removed.
  void places(int64_t gid, int count, int dessert_every) {
    Db db = srv.db();
    db.exec("BEGIN");
    SQLite::Statement q(db,
                        "INSERT INTO restaurants (group_id, name, kind, memo, active, category) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
      q.bind(1, gid);
      q.bind(2, "식당" + std::to_string(1000 + (i * 7919) % 9000));
      q.bind(3, i % dessert_every == 0 ? "dessert" : "meal");
      q.bind(4, i % 5 ? "" : "메모 \"" + std::to_string(i) + "\"");
      q.bind(5, i % 13 == 12 ? 0 : 1);
      q.bind(6, CATS[i % std::size(CATS)]);
      q.exec();
      q.reset();
    }
    db.exec("COMMIT");
  }

  // One lunch a day (and a coffee every third day) for `days` days up to
  // yesterday, of each group's places, each with its confirmed spin; every
  // 50th visit without a spin, every 40th renamed. The groups take turns day
  // by day, so their ids interleave.
  void history(const std::vector<int64_t>& gids, int days, int places_of_group) {
    Db db = srv.db();
    db.exec("BEGIN");
    SQLite::Statement spin(db,
                           "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid, category) "
                           "VALUES (?, ?, ?, ?, ?, 'confirmed', '00000000000000a1', '')");
    SQLite::Statement visit(db,
                            "INSERT INTO visits (group_id, kind, name, d, spin_id, changed_from) "
                            "SELECT group_id, kind, name, ?, ?, ? FROM restaurants "
                            "WHERE group_id = ? AND kind = ? ORDER BY id LIMIT 1 OFFSET ?");
    int n = 0;
    for (int back = days; back >= 1; --back) {
      const std::string d = add_days(TODAY, -back);
      for (int64_t gid : gids)
        for (const char* kind : {"meal", "dessert"}) {
          if (std::string(kind) == "dessert" && back % 3) continue;
          ++n;
          spin.bind(1, gid);
          spin.bind(2, kind);
          spin.bind(3, "?");
          spin.bind(4, d);
          spin.bind(5, d + "T11:5" + std::to_string(n % 10) + ":00.25");
          spin.exec();
          spin.reset();
          visit.bind(1, d);
          if (n % 50) visit.bind(2, db.getLastInsertRowid());
          if (n % 40 == 0) visit.bind(3, "옛 이름 " + std::to_string(n));
          visit.bind(4, gid);
          visit.bind(5, kind);
          visit.bind(6, (n * 37) % (std::string(kind) == "meal" ? places_of_group / 2 : 5));
          visit.exec();
          visit.reset();
          visit.clearBindings();
        }
    }
    db.exec("COMMIT");
  }

  void record(const std::string& label, const HttpResponse& r) {
    std::string body = r.body;
    if (size_t at = body.find(", \"urls\": "); at != std::string::npos) body = body.substr(0, at) + ", \"urls\": -}";
    std::string kept = body.size() <= WHOLE_UP_TO ? body : std::to_string(body.size()) + " " + sha256_hex(body);
    lines.push_back(label + "\t" + std::to_string(r.status) + "\t" + kept);
  }
  void snapshot(const std::string& stage, int64_t gid, std::vector<Client>& people,
                const std::vector<std::string>& queries) {
    for (size_t w : {size_t{0}, size_t{3}}) {
      for (const std::string& q : queries)
        record(stage + " " + std::to_string(w) + " state" + q,
               people[w].get("/api/g/" + std::to_string(gid) + "/state" + q));
      record(stage + " " + std::to_string(w) + " me", people[w].get("/api/me"));
    }
  }

  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(LocalTime{2026, 12, 16, 12, 30, 5, 123456});
  TestServer srv{TestEnv{clock}};
  std::vector<std::string> lines;
};

TEST_F(StateScaleReplies, MatchTheRecordedReplies) {
  std::vector<Client> a, b, c;
  int64_t years = group_of("a", "YEARS3", a);
  int64_t other = group_of("b", "OTHER2", b);
  int64_t big = group_of("c", "BIGLST", c);
  places(years, 40, 6);
  places(other, 40, 5);
  places(big, 3000, 3);
  history({years, other}, 3 * 365 + 1, 40);
  history({big}, 30, 3000);
  // This week's visit without a spin (Monday), and today's draw with votes.
  srv.db().exec(
      "INSERT INTO visits (group_id, kind, name, d) SELECT group_id, kind, name, '2026-12-14' "
      "FROM restaurants WHERE group_id = " +
      std::to_string(years) + " AND kind = 'meal' AND active = 1 ORDER BY id LIMIT 1 OFFSET 3");

  const std::vector<std::string> queries = {"?kind=meal", "?kind=dessert", "?kind=meal&category=%ED%95%9C%EC%8B%9D"};
  snapshot("years", years, a, queries);
  snapshot("other", other, b, {"?kind=dessert"});
  snapshot("big", big, c, {"?kind=meal", "?kind=dessert&category=%EC%B9%B4%ED%8E%98"});

  auto ok = [&](Client& who, int64_t gid, const std::string& action, JsonObject body) {
    HttpResponse r = who.post("/api/g/" + std::to_string(gid) + "/" + action, Json(std::move(body)));
    ASSERT_EQ(r.status, 200) << action << ": " << r.body;
  };
  for (int64_t gid : {years, big}) {
    std::vector<Client>& p = gid == years ? a : c;
    // Today's draw written as a spin would make it, its name fixed.
    srv.db().exec(
        "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid, category) "
        "SELECT group_id, kind, name, '" +
        TODAY + "', '" + TODAY +
        "T11:50:01.5', 'open', "
        "'00000000000000a0', '' FROM restaurants WHERE group_id = " +
        std::to_string(gid) + " AND kind = 'meal' AND active = 1 ORDER BY id LIMIT 1 OFFSET 7");
    int64_t spin_id = srv.db().execAndGet("SELECT MAX(id) FROM spins").getInt64();
    ok(p[1], gid, "vote", {{"spin_id", spin_id}, {"vote", 1}});
    ok(p[2], gid, "vote", {{"spin_id", spin_id}, {"vote", 1}});
    ok(p[3], gid, "vote", {{"spin_id", spin_id}, {"vote", -1}});
    snapshot(gid == years ? "years voted" : "big voted", gid, p, {"?kind=meal"});
    ok(p[2], gid, "confirm", {{"spin_id", spin_id}});
    snapshot(gid == years ? "years confirmed" : "big confirmed", gid, p, queries);
  }

  matches_recording(lines, FIXTURE, "LW_RECORD_STATE_REPLIES");
}

}  // namespace
}  // namespace lw::test
