// Usage figures against a fresh database file, rows written directly.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "stats/figures.hpp"
#include "store/db.hpp"
#include "tests/support/additions.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {
namespace {

class StatsFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    db_->exec("PRAGMA synchronous = OFF");  // a throwaway file: no need to wait for the disk
  }
  Db& db() { return *db_; }

  // A group with its two NEW_NAME entries, as every real group has.
  int64_t group(const std::string& name) {
    SQLite::Statement q(db(), "INSERT INTO groups (name, code, created) VALUES (?, ?, '2024-01-01T09:00:00')");
    q.bind(1, name);
    q.bind(2, "CODE" + std::to_string(++codes_));
    q.exec();
    int64_t id = db().getLastInsertRowid();
    rest(id, std::string(NEW_NAME), "meal", "");
    rest(id, std::string(NEW_NAME), "dessert", "");
    return id;
  }
  void member(int64_t g, const std::string& uid, const std::string& nick) {
    SQLite::Statement q(db(), "INSERT INTO members (group_id, uid, nick, joined) VALUES (?, ?, ?, '2024-01-01')");
    q.bind(1, g);
    q.bind(2, uid);
    q.bind(3, nick);
    q.exec();
  }
  void rest(int64_t g, const std::string& name, const std::string& kind, const std::string& cat, int active = 1) {
    test::add_place(db(), g, name, kind, cat, active != 0);
  }
  int64_t spin(int64_t g, const std::string& d, const std::string& name = "김밥집", const std::string& status = "open",
               const std::string& kind = "meal") {
    return test::add_spin(db(), g, d, name, status, kind);
  }
  void vote(int64_t spin_id, const std::string& uid, int v = 1) {
    SQLite::Statement q(db(), "INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, ?)");
    q.bind(1, spin_id);
    q.bind(2, uid);
    q.bind(3, v);
    q.exec();
  }
  // A confirmed draw: the spin and its visit on the same day.
  void confirmed(int64_t g, const std::string& d, const std::string& name, const std::string& kind = "meal") {
    visit(g, d, name, kind, spin(g, d, name, "confirmed", kind));
  }
  void visit(int64_t g, const std::string& d, const std::string& name, const std::string& kind = "meal",
             std::optional<int64_t> spin_id = std::nullopt) {
    test::add_visit(db(), g, d, name, kind, spin_id);
  }

 private:
  test::TempDb tmp_;
  Db* db_ = &tmp_.db();
  int codes_ = 0;
};

const Json& at(const JsonObject& o, const std::string& key) {
  for (const auto& [k, v] : o)
    if (k == key) return v;
  static const Json missing;
  ADD_FAILURE() << "no member " << key;
  return missing;
}

TEST_F(StatsFigures, EmptyDatabaseAdminFiguresAreZeroAcrossTheYearEnd) {
  auto figs = admin_figures(db(), "2025-01-03");
  std::string daily;
  for (const char* d :
       {"2024-12-21", "2024-12-22", "2024-12-23", "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-27", "2024-12-28",
        "2024-12-29", "2024-12-30", "2024-12-31", "2025-01-01", "2025-01-02", "2025-01-03"})
    daily += std::string(daily.empty() ? "" : ", ") + "{\"d\": \"" + d + "\", \"spins\": 0, \"confirms\": 0}";
  EXPECT_EQ(to_json(figs),
            "{\"totals\": {\"groups\": 0, \"members\": 0, \"restaurants\": 0, \"spins\": 0, \"confirms\": 0, "
            "\"today_spins\": 0}, \"daily\": [" +
                daily + "], \"weekday\": [0, 0, 0, 0, 0, 0, 0], \"groups\": [], \"top\": []}");
}

TEST_F(StatsFigures, EmptyGroupHasZerosAndEightEmptyWeeks) {
  int64_t g = group("점심");
  EXPECT_EQ(to_json(test::without_additions(group_figures(db(), g, "2025-01-08"))),
            "{\"spins\": 0, \"confirms\": 0, \"rate\": 0, \"members\": 0, \"unvisited\": 0, \"top\": [], "
            "\"cats\": [], \"weeks\": [{\"w\": \"2024-47\", \"n\": 0}, {\"w\": \"2024-48\", \"n\": 0}, "
            "{\"w\": \"2024-49\", \"n\": 0}, {\"w\": \"2024-50\", \"n\": 0}, {\"w\": \"2024-51\", \"n\": 0}, "
            "{\"w\": \"2024-52\", \"n\": 0}, {\"w\": \"2025-01\", \"n\": 0}, {\"w\": \"2025-02\", \"n\": 0}], "
            "\"voters\": []}");
}

TEST(StatsRate, RoundsHalfToEven) {
  struct Case {
    int64_t confirms, spins, rate;
  };
  for (auto [c, s, want] : std::vector<Case>{{1, 8, 12},  // 12.5
                                             {3, 8, 38},  // 37.5
                                             {0, 0, 0},
                                             {0, 5, 0},
                                             {5, 5, 100},
                                             {1, 3, 33},
                                             {2, 3, 67},
                                             {1, 200, 0},  // 0.5
                                             {3, 200, 2},  // 1.5
                                             {5, 200, 2},  // 2.5
                                             {7, 8, 88}})  // 87.5
    EXPECT_EQ(confirm_rate(c, s), want) << c << "/" << s;
}

TEST_F(StatsFigures, AdminTotalsDailyWeekdayGroupsAndTop) {
  int64_t a = group("가팀"), b = group("나팀"), c = group("다팀");
  group("라팀");  // no members, no spins
  // One visitor in three groups counts once.
  for (int64_t g : {a, b, c}) member(g, "1111111111111111", "철수");
  member(a, "2222222222222222", "영희");
  rest(a, "김밥집", "meal", "분식");
  rest(a, "카페", "dessert", "");
  rest(a, "없어진집", "meal", "한식", 0);  // removed: not counted

  confirmed(a, "2025-01-06", "김밥집");           // Monday, today
  spin(a, "2025-01-06", "카페", "rejected");      // today
  confirmed(a, "2025-01-05", "김밥집");           // Sunday
  confirmed(b, "2024-12-24", "카페", "dessert");  // first day of the window, a Tuesday
  confirmed(b, "2024-12-23", "국수집");           // before the window, a Monday
  spin(b, "2024-12-22");
  visit(c, "2025-01-04", "김밥집");  // no spin reference: not a confirmation
  visit(c, "망가진날", "김밥집", "meal", spin(c, "망가진날", "김밥집", "confirmed"));  // damaged day text

  auto figs = admin_figures(db(), "2025-01-06");
  EXPECT_EQ(to_json(at(figs, "totals")),
            "{\"groups\": 4, \"members\": 2, \"restaurants\": 2, \"spins\": 7, \"confirms\": 5, "
            "\"today_spins\": 2}");

  const auto& daily = at(figs, "daily").as_array();
  ASSERT_EQ(daily.size(), 14u);
  std::map<std::string, std::string> nonzero;
  for (const auto& row : daily)
    if (row.get("spins")->as_int() || row.get("confirms")->as_int()) nonzero[row.get("d")->as_string()] = to_json(row);
  EXPECT_EQ(daily.front().get("d")->as_string(), "2024-12-24");
  EXPECT_EQ(daily.back().get("d")->as_string(), "2025-01-06");
  EXPECT_EQ(nonzero, (std::map<std::string, std::string>{
                         {"2024-12-24", "{\"d\": \"2024-12-24\", \"spins\": 1, \"confirms\": 1}"},
                         {"2025-01-05", "{\"d\": \"2025-01-05\", \"spins\": 1, \"confirms\": 1}"},
                         {"2025-01-06", "{\"d\": \"2025-01-06\", \"spins\": 2, \"confirms\": 1}"}}));

  // Monday: 01-06 and 12-23; Tuesday: 12-24; Sunday: 01-05.
  EXPECT_EQ(to_json(at(figs, "weekday")), "[2, 1, 0, 0, 0, 0, 1]");

  EXPECT_EQ(to_json(at(figs, "groups")),
            "[{\"name\": \"가팀\", \"members\": 2, \"spins\": 3, \"confirms\": 2, \"last_d\": \"2025-01-06\"}, "
            "{\"name\": \"나팀\", \"members\": 1, \"spins\": 3, \"confirms\": 2, \"last_d\": \"2024-12-24\"}, "
            "{\"name\": \"다팀\", \"members\": 1, \"spins\": 1, \"confirms\": 1, \"last_d\": \"망가진날\"}, "
            "{\"name\": \"라팀\", \"members\": 0, \"spins\": 0, \"confirms\": 0, \"last_d\": null}]");

  EXPECT_EQ(to_json(at(figs, "top")),
            "[{\"name\": \"김밥집\", \"n\": 3}, {\"name\": \"국수집\", \"n\": 1}, {\"name\": \"카페\", \"n\": 1}]");
}

TEST_F(StatsFigures, AdminTopKeepsTenByCountThenName) {
  int64_t g = group("점심");
  // Names "가00".."가11" with one confirmation each, "하" with two: "하" leads,
  // then the first nine of the rest in name order.
  confirmed(g, "2025-01-02", "하");
  confirmed(g, "2025-01-03", "하");
  for (int i = 11; i >= 0; --i) confirmed(g, "2025-01-01", "가" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  auto figs = admin_figures(db(), "2025-01-06");
  const auto& top = at(figs, "top").as_array();
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(to_json(top[0]), "{\"name\": \"하\", \"n\": 2}");
  for (size_t i = 1; i < top.size(); ++i) EXPECT_EQ(top[i].get("name")->as_string(), "가0" + std::to_string(i - 1));
}

TEST_F(StatsFigures, GroupCountsRateAndUnvisited) {
  int64_t g = group("점심"), other = group("저녁");
  member(g, "1111111111111111", "철수");
  member(g, "2222222222222222", "영희");
  member(other, "3333333333333333", "민수");
  rest(g, "김밥집", "meal", "분식");   // confirmed: visited
  rest(g, "국수집", "meal", "");       // an older file's visit only: still visited
  rest(g, "카페", "dessert", "");      // visited only as a meal: unvisited
  rest(g, "초밥집", "meal", "일식");   // never visited
  rest(g, "없어진집", "meal", "", 0);  // removed: not counted
  rest(g, "새집", "meal", "");         // visited under its new name after a rename
  rest(other, "딴집", "meal", "");     // another group's list

  confirmed(g, "2025-01-06", "김밥집");
  for (int i = 0; i < 7; ++i) spin(g, "2025-01-06", "카페", "rejected");
  visit(g, "2024-03-01", "국수집");  // no spin reference
  visit(g, "2024-03-02", "카페");    // meal, not the dessert entry
  visit(g, "2024-03-03", "새집");
  confirmed(other, "2025-01-06", "딴집");

  auto figs = group_figures(db(), g, "2025-01-06");
  EXPECT_EQ(at(figs, "spins"), Json(8));
  EXPECT_EQ(at(figs, "confirms"), Json(1));  // the visits without a spin reference are not confirmations
  EXPECT_EQ(at(figs, "rate"), Json(12));
  EXPECT_EQ(at(figs, "members"), Json(2));
  EXPECT_EQ(at(figs, "unvisited"), Json(2));  // 카페 (dessert) and 초밥집

  confirmed(g, "2025-01-07", "초밥집");
  confirmed(g, "2025-01-08", "초밥집");
  EXPECT_EQ(at(group_figures(db(), g, "2025-01-08"), "rate"), Json(30));  // 3 of 10
}

TEST_F(StatsFigures, GroupTopByCountThenNameThenKind) {
  int64_t g = group("점심");
  confirmed(g, "2025-01-01", "카페", "dessert");
  confirmed(g, "2025-01-02", "카페", "meal");
  confirmed(g, "2025-01-03", "라멘");
  confirmed(g, "2025-01-04", "라멘");
  visit(g, "2025-01-05", "라멘");  // no spin reference: not counted
  for (const char* n : {"가", "나", "다", "마", "바", "사", "아"}) confirmed(g, "2025-01-06", n);
  EXPECT_EQ(to_json(at(group_figures(db(), g, "2025-01-08"), "top")),
            "[{\"name\": \"라멘\", \"kind\": \"meal\", \"n\": 2}, {\"name\": \"가\", \"kind\": \"meal\", \"n\": 1}, "
            "{\"name\": \"나\", \"kind\": \"meal\", \"n\": 1}, {\"name\": \"다\", \"kind\": \"meal\", \"n\": 1}, "
            "{\"name\": \"마\", \"kind\": \"meal\", \"n\": 1}, {\"name\": \"바\", \"kind\": \"meal\", \"n\": 1}, "
            "{\"name\": \"사\", \"kind\": \"meal\", \"n\": 1}, {\"name\": \"아\", \"kind\": \"meal\", \"n\": 1}]");
  // With fewer names the same name of both kinds shows meal first.
  int64_t h = group("저녁");
  confirmed(h, "2025-01-01", "카페", "dessert");
  confirmed(h, "2025-01-02", "카페", "meal");
  EXPECT_EQ(
      to_json(at(group_figures(db(), h, "2025-01-08"), "top")),
      "[{\"name\": \"카페\", \"kind\": \"meal\", \"n\": 1}, {\"name\": \"카페\", \"kind\": \"dessert\", \"n\": 1}]");
}

TEST_F(StatsFigures, CategoriesFallBackToUncategorised) {
  int64_t g = group("점심"), other = group("저녁");
  rest(g, "김밥집", "meal", "분식");
  rest(g, "떡볶이", "meal", "분식", 0);  // removed later: keeps its category
  rest(g, "초밥집", "meal", "일식");
  rest(g, "빈칸집", "meal", "");  // empty category
  rest(g, "카페", "dessert", "카페");
  rest(other, "골목집", "meal", "한식");  // another group's entry does not lend its category
  confirmed(g, "2025-01-01", "김밥집");
  confirmed(g, "2025-01-02", "떡볶이");
  confirmed(g, "2025-01-03", "초밥집");
  confirmed(g, "2025-01-04", "빈칸집");
  confirmed(g, "2025-01-05", "카페", "meal");         // no meal entry of that name
  confirmed(g, "2025-01-06", "골목집");               // a renamed visit whose name is in no list of this group
  confirmed(g, "2025-01-07", std::string(NEW_NAME));  // the pseudo-place has no category
  visit(g, "2025-01-08", "초밥집");                   // no spin reference: not counted
  EXPECT_EQ(to_json(at(group_figures(db(), g, "2025-01-08"), "cats")),
            "[{\"cat\": \"미분류\", \"n\": 4}, {\"cat\": \"분식\", \"n\": 2}, {\"cat\": \"일식\", \"n\": 1}]");
}

TEST_F(StatsFigures, WeeksSpanTheYearEnd) {
  struct Case {
    const char* today;
    std::vector<const char*> days;  // one confirmation each
    const char* weeks;
  };
  const std::vector<Case> cases{
      // Wednesday in ISO week 2025-02: the Sunday 2024-12-29 belongs to 2024-52,
      // the Monday after to 2025-01; the Sunday ending this week counts in it.
      {"2025-01-08",
       {"2024-11-17", "2024-11-18", "2024-12-29", "2024-12-30", "2025-01-05", "2025-01-08", "2025-01-12", "2025-01-13"},
       "[{\"w\": \"2024-47\", \"n\": 1}, {\"w\": \"2024-48\", \"n\": 0}, {\"w\": \"2024-49\", \"n\": 0}, "
       "{\"w\": \"2024-50\", \"n\": 0}, {\"w\": \"2024-51\", \"n\": 0}, {\"w\": \"2024-52\", \"n\": 1}, "
       "{\"w\": \"2025-01\", \"n\": 2}, {\"w\": \"2025-02\", \"n\": 2}]"},
      // A Sunday in week 2020-53: the oldest week starts 55 days back; the next
      // days belong to 2021-01, which is not shown.
      {"2021-01-03",
       {"2020-11-08", "2020-11-09", "2021-01-03", "2021-01-04", "2021-01-09"},
       "[{\"w\": \"2020-46\", \"n\": 1}, {\"w\": \"2020-47\", \"n\": 0}, {\"w\": \"2020-48\", \"n\": 0}, "
       "{\"w\": \"2020-49\", \"n\": 0}, {\"w\": \"2020-50\", \"n\": 0}, {\"w\": \"2020-51\", \"n\": 0}, "
       "{\"w\": \"2020-52\", \"n\": 0}, {\"w\": \"2020-53\", \"n\": 1}]"},
  };
  for (const auto& c : cases) {
    int64_t g = group(c.today);
    for (const char* d : c.days) confirmed(g, d, "김밥집");
    visit(g, c.today, "김밥집");         // no spin reference: not counted
    confirmed(g, "2025-1-8", "김밥집");  // damaged day texts are left out
    confirmed(g, "2024-12-3x", "김밥집");
    EXPECT_EQ(to_json(at(group_figures(db(), g, c.today), "weeks")), c.weeks) << c.today;
  }
}

TEST_F(StatsFigures, VotersAreCurrentMembersOnly) {
  int64_t g = group("점심"), other = group("저녁");
  const std::vector<std::pair<std::string, std::string>> people{{"a000000000000000", "가"}, {"b000000000000000", "나"},
                                                                {"c000000000000000", "다"}, {"d000000000000000", "라"},
                                                                {"e000000000000000", "마"}, {"f000000000000000", "바"}};
  for (const auto& [uid, nick] : people) member(g, uid, nick);
  member(other, "9000000000000000", "떠난이");
  std::vector<int64_t> spins;
  for (int i = 0; i < 4; ++i) spins.push_back(spin(g, "2025-01-0" + std::to_string(i + 1)));
  // 바 votes four times, 다 three, 가 twice with a dislike, the rest once.
  for (int64_t s : spins) vote(s, "f000000000000000");
  for (int i = 0; i < 3; ++i) vote(spins[i], "c000000000000000");
  vote(spins[0], "a000000000000000");
  vote(spins[1], "a000000000000000", -1);
  for (const char* uid : {"b000000000000000", "d000000000000000", "e000000000000000"}) vote(spins[0], uid);
  // A visitor who left the group (no membership here now) voted most.
  for (int64_t s : spins) vote(s, "9000000000000000");
  // Votes on another group's spins do not count here.
  int64_t elsewhere = spin(other, "2025-01-01");
  vote(elsewhere, "e000000000000000");
  vote(elsewhere, "9000000000000000");

  EXPECT_EQ(to_json(at(group_figures(db(), g, "2025-01-08"), "voters")),
            "[{\"nick\": \"바\", \"n\": 4}, {\"nick\": \"다\", \"n\": 3}, {\"nick\": \"가\", \"n\": 2}, "
            "{\"nick\": \"나\", \"n\": 1}, {\"nick\": \"라\", \"n\": 1}]");
}

}  // namespace
}  // namespace lw
