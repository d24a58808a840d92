// The administrator's and the groups' statistics at 50 groups x 3 years,
// byte for byte, against figures recorded in
// tests/data/stats_scale_replies.txt: draws disliked and drawn again, votes
// of members who left, visits without a spin, renamed visits, removed
// places, day texts that are no dates, and the days around a year's end.
//
// With LW_RECORD_STATS_REPLIES=1 the test writes the file instead of
// comparing: only for a deliberate change of the figures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "draw/week.hpp"
#include "stats/figures.hpp"
#include "store/db.hpp"
#include "store/tallies.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/recording.hpp"

namespace lw {
namespace {

const std::string FIXTURE = std::string(LW_TEST_DATA) + "/stats_scale_replies.txt";
constexpr int GROUPS = 50;
constexpr int DAYS = 3 * 365;
const char* const CATS[] = {"한식", "중식", "", "일식", "분식"};

// 50 groups, each with 12 places and five members (a sixth who voted and
// left), and three years of lunches up to the given day.
void fill(Db& db, const std::string& today) {
  db.exec("PRAGMA synchronous = OFF");
  db.exec("BEGIN");
  SQLite::Statement g(db, "INSERT INTO groups (name, code, created) VALUES (?, ?, '2024-01-01T09:00:00')");
  SQLite::Statement m(db, "INSERT INTO members (group_id, uid, nick, joined) VALUES (?, ?, ?, ?)");
  SQLite::Statement r(db, "INSERT INTO restaurants (group_id, name, kind, category, active) VALUES (?, ?, ?, ?, ?)");
  SQLite::Statement s(db,
                      "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid, category) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, '')");
  SQLite::Statement v(db, "INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, ?)");
  SQLite::Statement visit(
      db, "INSERT INTO visits (group_id, kind, name, d, spin_id, changed_from) VALUES (?, ?, ?, ?, ?, ?)");
  auto place_name = [](int i, const char* kind) {
    return std::string(kind) == "meal" ? "식당" + std::to_string(i % 10) : "카페" + std::to_string(i % 2);
  };
  auto uid = [](int gi, int k) { return "u" + std::to_string(gi % 7) + "x" + std::to_string(k); };  // shared by groups
  for (int gi = 0; gi < GROUPS; ++gi) {
    g.bind(1, "팀" + std::to_string(gi % 45));  // some names taken twice
    g.bind(2, "C" + std::to_string(10000 + gi));
    g.exec();
    g.reset();
    int64_t gid = db.getLastInsertRowid();
    for (int k = 0; k < 5; ++k) {
      m.bind(1, gid);
      m.bind(2, uid(gi, k));
      m.bind(3, "사람" + std::to_string((k + gi) % 4));
      m.bind(4, "2024-01-0" + std::to_string(k + 1));
      m.exec();
      m.reset();
    }
    for (int i = 0; i < 12; ++i) {
      const char* kind = i < 10 ? "meal" : "dessert";
      r.bind(1, gid);
      r.bind(2, i == 0 ? std::string(NEW_NAME) : place_name(i, kind));
      r.bind(3, kind);
      r.bind(4, CATS[(i + gi) % 5]);
      r.bind(5, i == 7 ? 0 : 1);
      r.exec();
      r.reset();
    }
    const int days = gi % 10 == 9 ? 20 : DAYS;  // a few young groups; one group without draws
    if (gi == 3) continue;
    for (int back = days; back >= 0; --back) {
      const std::string d = add_days(today, -back);
      for (const char* kind : {"meal", "dessert"}) {
        int n = back * 3 + gi;
        if (std::string(kind) == "dessert" && n % 3) continue;
        for (int attempt = 0; attempt < (n % 4 == 0 ? 2 : 1); ++attempt) {
          bool last = attempt == (n % 4 == 0 ? 1 : 0);
          bool confirm = last && back > 0;  // today's draw still open
          s.bind(1, gid);
          s.bind(2, kind);
          s.bind(3, place_name(n + attempt * 5, kind));
          s.bind(4, d);
          s.bind(5, d + "T11:50:00");
          s.bind(6, !last ? "rejected" : confirm ? "confirmed" : "open");
          s.bind(7, uid(gi, 1));
          s.exec();
          s.reset();
          int64_t sid = db.getLastInsertRowid();
          for (int k = 0; k < 6; ++k) {
            if ((n + k) % 3 == 0) continue;
            v.bind(1, sid);
            v.bind(2, uid(gi, k));  // k = 5: a visitor who has left
            v.bind(3, last ? 1 : -1);
            v.exec();
            v.reset();
          }
          if (!confirm) continue;
          visit.bind(1, gid);
          visit.bind(2, kind);
          visit.bind(3, n % 97 == 0 ? "새로 간 곳" : place_name(n + attempt * 5, kind));
          visit.bind(4, n % 211 == 0 ? "2024-13-40" : d);  // now and then a damaged day text
          if (n % 53) visit.bind(5, sid);                  // now and then no spin reference
          if (n % 97 == 0) visit.bind(6, std::string(NEW_NAME));
          visit.exec();
          visit.reset();
          visit.clearBindings();
        }
      }
    }
  }
  db.exec("COMMIT");
}

std::vector<std::string> replies(Db& db) {
  std::vector<std::string> lines;
  for (const char* today : {"2026-01-02", "2026-01-05", "2027-06-01"}) {
    lines.push_back(std::string("admin ") + today + "\t" + to_json(Json(admin_figures(db, today))));
    for (int64_t gid : {1, 2, 4, 10, 50})
      lines.push_back("group " + std::to_string(gid) + " " + today + "\t" +
                      to_json(Json(group_figures(db, gid, today))));
  }
  return lines;
}

// The rows written here bypass the running tallies, so the figures are first
// counted from the rows, then (once the tallies are counted as a start-up
// does) from the tallies: both match the recording.
TEST(StatsScaleReplies, MatchTheRecordedFigures) {
  test::TempDb tmp;
  Db& db = tmp.db();
  fill(db, "2026-01-02");  // a Friday; its eight weeks reach into 2025
  ASSERT_FALSE(tallies_fresh(db));
  test::matches_recording(replies(db), FIXTURE, "LW_RECORD_STATS_REPLIES");

  ASSERT_TRUE(settle_tallies(db));
  ASSERT_TRUE(tallies_fresh(db));
  test::matches_recording(replies(db), FIXTURE, "LW_RECORD_STATS_REPLIES");
}

}  // namespace
}  // namespace lw
