// The statistics' running tallies against what the rows give, when another
// program (an older build on the same file) writes draws and visits without
// keeping them: the statistics must notice and count the rows instead, and
// the next start must count everything again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/kinds.hpp"
#include "stats/admin_counts.hpp"
#include "stats/figures.hpp"
#include "store/tallies.hpp"
#include "tests/support/print_counts.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {

// Shown when two counts differ.

namespace {

constexpr const char* TODAY = "2025-03-07";

class Tallies : public ::testing::Test {
 public:
  void SetUp() override {
    db().exec("PRAGMA synchronous = OFF");
    for (const char* name : {"가팀", "나팀", "다팀"}) {
      SQLite::Statement q(db(), "INSERT INTO groups (name, code, created) VALUES (?, ?, '2025-01-01T09:00:00')");
      q.bind(1, std::string(name));
      q.bind(2, std::string("C") + std::to_string(groups.size()));
      q.exec();
      groups.push_back(db().getLastInsertRowid());
    }
    // Two weeks of lunches in the first two groups; the third never drew.
    for (int day = 20; day <= 28; ++day) {
      const std::string d = "2025-02-" + std::to_string(day);
      for (int64_t g : {groups[0], groups[1]}) {
        test::add_spin(db(), g, d, "짜장면", "rejected");
        const std::string name = day % 3 ? "국밥" : std::string(NEW_NAME);
        test::add_visit(db(), g, d, name, "meal", test::add_spin(db(), g, d, name, "confirmed"));
      }
    }
    test::add_visit(db(), groups[0], "2025-02-19", "옛집");  // an older file's visit without a draw
    ASSERT_TRUE(settle_tallies(db()));
    ASSERT_TRUE(tallies_fresh(db()));
  }
  Db& db() { return tmp.db(); }
  AdminCounts tallied() { return counts_from_tallies(db(), "2025-02-22", TODAY, 10); }
  AdminCounts counted() { return counts_from_rows(db(), "2025-02-22", TODAY, 10); }

  test::TempDb tmp;
  std::vector<int64_t> groups;
};

TEST_F(Tallies, CountedAgainFromTheRowsTheyAgreeWithThem) {
  EXPECT_EQ(tallied(), counted());
  EXPECT_FALSE(settle_tallies(db()));  // nothing to rewrite
}

// Each write another program may make, whether a statistics request sees that
// the tallies are no longer the rows', and whether the figures change (the
// next start then counts again).
TEST_F(Tallies, AnotherProgramsWritesAreNoticedAndCountedAgainAtStart) {
  struct Case {
    const char* what;
    std::function<void(Tallies&)> write;
    bool seen_at_once;    // by the check every statistics request makes
    bool figures_change;  // so the start counts again
  };
  const std::vector<Case> cases = {
      {"a draw", [](Tallies& t) { test::add_spin(t.db(), t.groups[2], TODAY, "국밥"); }, true, true},
      {"a confirmation",
       [](Tallies& t) {
         test::add_visit(t.db(), t.groups[2], TODAY, "국밥", "meal",
                         test::add_spin(t.db(), t.groups[2], TODAY, "국밥", "confirmed"));
       },
       true, true},
      {"a visit without a draw", [](Tallies& t) { test::add_visit(t.db(), t.groups[1], TODAY, "옛집"); }, true, false},
      {"a group deleted",
       [](Tallies& t) { t.db().exec("DELETE FROM groups WHERE id = " + std::to_string(t.groups[1])); }, true, true},
      {"a group deleted and as many draws and visits made elsewhere",
       [](Tallies& t) {
         t.db().exec("DELETE FROM groups WHERE id = " + std::to_string(t.groups[1]));
         for (int i = 0; i < 18; ++i) test::add_spin(t.db(), t.groups[2], TODAY, "국밥", "rejected");
         for (int i = 0; i < 9; ++i) test::add_visit(t.db(), t.groups[2], TODAY, "옛집");
       },
       true, true},
      {"a confirmation renamed",
       [](Tallies& t) {
         t.db().exec(
             "UPDATE visits SET name = '냉면', changed_from = name WHERE id = "
             "(SELECT MIN(id) FROM visits WHERE name = '" +
             std::string(NEW_NAME) + "')");
       },
       true, true},
      {"a draw rejected and a vote",
       [](Tallies& t) {
         t.db().exec("UPDATE spins SET status = 'rejected' WHERE id = (SELECT MAX(id) FROM spins)");
         t.db().exec("INSERT INTO votes (spin_id, uid, vote) SELECT MAX(id), 'aaaaaaaaaaaaaaaa', -1 FROM spins");
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SQLite::Transaction undo(db());  // every case starts from the same file
    const std::string before = to_json(Json(admin_figures(db(), TODAY)));
    c.write(*this);
    EXPECT_EQ(tallies_fresh(db()), !c.seen_at_once);
    const AdminCounts rows = counted();
    EXPECT_EQ(rows != tallied(), c.figures_change);
    // A request that sees it answers from the rows.
    if (c.seen_at_once) {
      EXPECT_EQ(to_json(Json(admin_figures(db(), TODAY))) != before, c.figures_change);
    }

    EXPECT_EQ(settle_tallies(db()), c.figures_change || c.seen_at_once);
    EXPECT_TRUE(tallies_fresh(db()));
    EXPECT_EQ(tallied(), rows);
  }
}

}  // namespace
}  // namespace lw
