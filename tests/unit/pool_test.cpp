#include "draw/pool.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {
namespace {

using Names = std::vector<std::string>;

// A fresh database file from init_db with one group (and a second one that
// must never leak into the first's pool).
class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    db().exec("INSERT INTO groups (name, code, created) VALUES ('g', 'AAAAAA', 't')");
    group_.id = db().getLastInsertRowid();
    db().exec("INSERT INTO groups (name, code, created) VALUES ('other', 'BBBBBB', 't')");
    other_ = db().getLastInsertRowid();
    rest(NEW_NAME, "meal");
    rest(NEW_NAME, "dessert");
  }

  Db& db() { return *db_; }

  void rest(std::string_view name, std::string_view kind, std::string_view category = "", int active = 1,
            int64_t group = 0) {
    SQLite::Statement q(db(),
                        "INSERT INTO restaurants (group_id, name, kind, category, active) "
                        "VALUES (?, ?, ?, ?, ?)");
    q.bind(1, group ? group : group_.id);
    q.bind(2, std::string(name));
    q.bind(3, std::string(kind));
    q.bind(4, std::string(category));
    q.bind(5, active);
    q.exec();
  }
  void visit(std::string_view name, std::string_view kind, std::string_view d, int64_t group = 0) {
    SQLite::Statement q(db(), "INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (?, ?, ?, ?, 1)");
    q.bind(1, group ? group : group_.id);
    q.bind(2, std::string(kind));
    q.bind(3, std::string(name));
    q.bind(4, std::string(d));
    q.exec();
  }
  Names at(std::string_view today, std::string_view kind = "meal", std::string_view category = "") {
    return pool(db(), group_, kind, category, today);
  }

  test::TempDb tmp_;
  Db* db_ = &tmp_.db();
  GroupRow group_;
  int64_t other_ = 0;
};

const std::string NEW(NEW_NAME);

TEST_F(Pool, FollowsEntryIdsAndLeavesOutRemovedOtherKindAndOtherGroup) {
  rest("하노이", "meal", "아시안");
  rest("김밥천국", "meal", "분식");
  rest("가츠동", "meal", "일식", /*active=*/0);
  rest("스타벅스", "dessert", "카페");
  rest("남의집", "meal", "", 1, other_);
  rest("곱창", "meal");
  EXPECT_EQ(at("2025-06-13"), (Names{"하노이", "김밥천국", "곱창", NEW}));
  EXPECT_EQ(at("2025-06-13", "dessert"), (Names{"스타벅스", NEW}));
}

TEST_F(Pool, CategoryMatchesExactlyAndDropsTheNewPlace) {
  rest("하노이", "meal", "아시안");
  rest("분짜", "meal", "아시안 ");
  rest("김밥천국", "meal", "분식");
  EXPECT_EQ(at("2025-06-13", "meal", "아시안"), (Names{"하노이"}));
  EXPECT_EQ(at("2025-06-13", "meal", "양식"), Names{});
}

TEST_F(Pool, NewPlaceAloneFollowsIncludeNew) {
  EXPECT_EQ(at("2025-06-13"), (Names{NEW}));
  group_.include_new = 0;
  EXPECT_EQ(at("2025-06-13"), Names{});
}

TEST_F(Pool, VisitKeepsAPlaceOutForTheRestOfItsIsoWeek) {
  rest("하노이", "meal");
  rest("김밥천국", "meal");
  visit("하노이", "meal", "2025-06-13");  // a Friday
  // Friday to Sunday of that week: out. The Monday before: the visit lies
  // ahead but in the same week, so out as well.
  for (const char* day : {"2025-06-09", "2025-06-13", "2025-06-14", "2025-06-15"})
    EXPECT_EQ(at(day), (Names{"김밥천국", NEW})) << day;
  // The following Monday starts a new week; the Sunday before the visit's
  // week is another week too.
  for (const char* day : {"2025-06-16", "2025-06-08"}) EXPECT_EQ(at(day), (Names{"하노이", "김밥천국", NEW})) << day;
}

TEST_F(Pool, WeekFollowsIsoYearAtTheYearEnd) {
  rest("하노이", "meal");
  rest("김밥천국", "meal");
  visit("하노이", "meal", "2024-12-29");  // Sunday, week 2024-52
  EXPECT_EQ(at("2024-12-29"), (Names{"김밥천국", NEW}));
  EXPECT_EQ(at("2024-12-30"), (Names{"하노이", "김밥천국", NEW}));  // Monday, 2025-01

  visit("김밥천국", "meal", "2024-12-30");  // Monday of 2025-01, still December
  EXPECT_EQ(at("2025-01-05"), (Names{"하노이", NEW}));
  EXPECT_EQ(at("2025-01-06"), (Names{"하노이", "김밥천국", NEW}));
}

TEST_F(Pool, OnlyThisGroupAndKindCountAndTheSettingCanBeOff) {
  rest("하노이", "meal");
  rest("하노이", "dessert");
  visit("하노이", "dessert", "2025-06-13");
  visit("하노이", "meal", "2025-06-13", other_);
  visit(NEW, "meal", "2025-06-13");  // the new place is never excluded
  visit("없는집", "meal", "2025-06-13");
  visit("하노이", "meal", "2025-06-13x");  // not a day text: belongs to no week
  EXPECT_EQ(at("2025-06-13"), (Names{"하노이", NEW}));
  EXPECT_EQ(at("2025-06-13", "dessert"), (Names{NEW}));

  group_.exclude_week = 0;
  EXPECT_EQ(at("2025-06-13", "dessert"), (Names{"하노이", NEW}));
}

TEST_F(Pool, RenamedVisitCountsUnderItsNewName) {
  rest("김밥집", "meal");
  db().exec("INSERT INTO visits (group_id, kind, name, d, spin_id, changed_from) VALUES (" + std::to_string(group_.id) +
            ", 'meal', '김밥집', '2025-06-12', 3, '안 가본 데 가기')");
  EXPECT_EQ(at("2025-06-13"), (Names{NEW}));
}

}  // namespace
}  // namespace lw
