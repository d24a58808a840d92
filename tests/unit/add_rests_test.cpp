// The merge routine against a real database file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/kinds.hpp"
#include "groups/groups.hpp"
#include "groups/list_edit.hpp"
#include "store/db.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {
namespace {

// Runs add_rests on small lists of items and reads the restaurants table back through plain SQL to
// see what the merge did. Each test gets a fresh temporary database with two groups that already
// hold the rows ensure_new_rows gives them, so a group's row count starts at 2, not 0. item()
// builds the input, add() merges it into the first group, and find() and count() look at the rows
// beside the Merged totals. New names, active entries, removed entries (active = 0) and repeats
// within a batch are told apart, because each has its own outcome.
struct Entry {
  int64_t id;
  std::string category, memo;
  int64_t active;
};

class AddRests : public ::testing::Test {
 protected:
  void SetUp() override {
    gid_ = make_group("ABCDEF");
    other_ = make_group("GHJKLM");
  }

  int64_t make_group(const std::string& code) {
    SQLite::Statement q(*db_, "INSERT INTO groups (name, code, created) VALUES ('g', ?, '2024-01-01T12:00:00')");
    q.bind(1, code);
    q.exec();
    // Read before ensure_new_rows runs: that call inserts on the same connection and would change
    // the last row id.
    int64_t id = db_->getLastInsertRowid();
    ensure_new_rows(*db_, id);
    return id;
  }

  // The name is compared exactly, so a hit also proves how it was trimmed and cut. The active flag
  // is returned rather than filtered on, so removed entries are found too. A gid of 0 stands for
  // the fixture's first group.
  std::optional<Entry> find(const std::string& name, const std::string& kind = "meal", int64_t gid = 0) {
    SQLite::Statement q(
        *db_, "SELECT id, category, memo, active FROM restaurants WHERE group_id = ? AND kind = ? AND name = ?");
    q.bind(1, gid ? gid : gid_);
    q.bind(2, kind);
    q.bind(3, name);
    if (!q.executeStep()) return std::nullopt;
    return Entry{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                 q.getColumn(3).getInt64()};
  }

  // Removed entries and the pseudo-place rows count as well.
  int64_t count(int64_t gid = 0) {
    SQLite::Statement q(*db_, "SELECT COUNT(*) FROM restaurants WHERE group_id = ?");
    q.bind(1, gid ? gid : gid_);
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  Merged add(const std::vector<ListItem>& items, std::string_view def = "meal") {
    return add_rests(*db_, gid_, items, def);
  }

  test::TempDb tmp_;
  // Must stay declared after tmp_: members are initialised in order of declaration, and this one
  // points into tmp_.
  Db* db_ = &tmp_.db();
  int64_t gid_ = 0, other_ = 0;
};

// A field left out stays nullopt, which is a different input from an empty string; the tests use
// both.
ListItem item(std::string name, std::optional<std::string> kind = std::nullopt,
              std::optional<std::string> category = std::nullopt, std::optional<std::string> memo = std::nullopt) {
  return ListItem{std::move(name), std::move(kind), std::move(category), std::move(memo)};
}

TEST_F(AddRests, NewGroupHoldsThePseudoPlaceOncePerKind) {
  EXPECT_EQ(count(), 2);
  for (const Kind& k : KINDS) {
    auto e = find(std::string(NEW_NAME), std::string(k.code));
    ASSERT_TRUE(e) << k.code;
    EXPECT_EQ(e->memo, "아직 안 가본 곳");
    EXPECT_EQ(e->category, "");
    EXPECT_EQ(e->active, 1);
  }
  // A second call finds them and adds nothing.
  ensure_new_rows(*db_, gid_);
  EXPECT_EQ(count(), 2);
}

TEST_F(AddRests, InsertsWithTrimmedAndCutTexts) {
  const std::string syllables = "가나다라마바사";  // 7 syllables of 3 bytes each
  std::string name30;
  // Picks one whole syllable at a time: i = 8 gives offset 3, the second one. The result is 30
  // characters but 90 bytes, so a cut that counted bytes would show.
  for (int i = 0; i < 30; ++i) name30 += syllables.substr(3 * (i % 7), 3);
  std::string name35 = name30 + "아자차카타";
  std::string long_cat(25, 'c'), long_memo(70, 'm');
  // The category is a blank and 25 letters. Trimming first and then cutting leaves 20 letters;
  // cutting first would leave only 19.
  Merged m = add({item("\u3000 김밥\u00a0\t"), item(name35, "dessert", " " + long_cat, long_memo + " "),
                  item(std::string(29, 'a') + " bc", "", "\u2003분식 ", "\n맛집")});
  EXPECT_EQ(m.added, 3);
  EXPECT_EQ(m.skipped, 0);

  auto kimbap = find("김밥");
  ASSERT_TRUE(kimbap);
  EXPECT_EQ(kimbap->category, "");
  EXPECT_EQ(kimbap->memo, "");
  EXPECT_EQ(kimbap->active, 1);

  auto longest = find(name30, "dessert");
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->category, std::string(20, 'c'));
  EXPECT_EQ(longest->memo, std::string(60, 'm'));

  // An empty kind falls back to the default; the cut keeps the blank it ends on.
  auto cut = find(std::string(29, 'a') + " ");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->category, "분식");
  EXPECT_EQ(cut->memo, "맛집");
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(count(other_), 2);
}

TEST_F(AddRests, SkipsUnusableItems) {
  // Two names are blank once trimmed, two are the pseudo-place's name, and three kinds are not
  // codes: an unknown word, a Korean label and a code in capitals, so kinds match exactly.
  Merged m =
      add({item(""), item(" \u3000 "), item(std::string(NEW_NAME)), item(" " + std::string(NEW_NAME) + " ", "dessert"),
           item("김밥", "lunch"), item("김밥", "식사"), item("김밥", "MEAL")});
  EXPECT_EQ(m.added, 0);
  EXPECT_EQ(m.skipped, 7);
  EXPECT_EQ(count(), 2);
  // The pseudo-place keeps its memo: it is never merged.
  EXPECT_EQ(find(std::string(NEW_NAME))->memo, "아직 안 가본 곳");

  // A default kind that is no kind code skips every item without a kind of its own.
  m = add({item("라면"), item("커피", "dessert")}, "snack");
  EXPECT_EQ(m.added, 1);
  EXPECT_EQ(m.skipped, 1);
  EXPECT_FALSE(find("라면", "snack"));
  EXPECT_TRUE(find("커피", "dessert"));
}

TEST_F(AddRests, DefaultKindAppliesToItemsWithoutOne) {
  Merged m = add({item("빙수"), item("국밥", "meal")}, "dessert");
  EXPECT_EQ(m.added, 2);
  EXPECT_TRUE(find("빙수", "dessert"));
  EXPECT_TRUE(find("국밥", "meal"));
  EXPECT_FALSE(find("빙수", "meal"));
}

TEST_F(AddRests, SameNameOfTheOtherKindIsASecondEntry) {
  EXPECT_EQ(add({item("김밥", "meal")}).added, 1);
  EXPECT_EQ(add({item("김밥", "dessert")}).added, 1);
  EXPECT_NE(find("김밥", "meal")->id, find("김밥", "dessert")->id);
}

// An item that meets an active entry counts as skipped even when it fills a blank field, so added
// stays 0 while two of the three rows change.
TEST_F(AddRests, ActiveEntryOnlyTakesWhatItLacks) {
  add({item("김밥", "meal", "분식", "")});
  add({item("라면", "meal", "", "매움")});
  add({item("국밥", "meal", "한식", "뜨끈")});
  int64_t before = count();
  Merged m =
      add({item("김밥", "meal", "한식", "싸다"), item("라면", "meal", "면", "안매움"), item("국밥", "meal", "", "")});
  EXPECT_EQ(m.added, 0);
  EXPECT_EQ(m.skipped, 3);
  EXPECT_EQ(count(), before);
  EXPECT_EQ(find("김밥")->category, "분식");
  EXPECT_EQ(find("김밥")->memo, "싸다");
  EXPECT_EQ(find("라면")->category, "면");
  EXPECT_EQ(find("라면")->memo, "매움");
  // Empty item texts never blank what an entry has.
  EXPECT_EQ(find("국밥")->category, "한식");
  EXPECT_EQ(find("국밥")->memo, "뜨끈");
}

TEST_F(AddRests, RemovedEntryComesBackAsTheItemDescribesIt) {
  add({item("김밥", "meal", "분식", "싸다"), item("라면", "meal", "면", "매움")});
  // The ids are kept to prove that the old rows come back, not new rows under the same names.
  int64_t kimbap = find("김밥")->id, ramen = find("라면")->id;
  db_->exec("UPDATE restaurants SET active = 0 WHERE name IN ('김밥', '라면')");

  // The second item gives neither category nor memo; for a removed entry that clears both, where
  // an active one would keep its own.
  Merged m = add({item("김밥", "meal", "한식", "맛집"), item("라면")});
  EXPECT_EQ(m.added, 2);
  EXPECT_EQ(m.skipped, 0);
  auto k = find("김밥");
  EXPECT_EQ(k->id, kimbap);
  EXPECT_EQ(k->active, 1);
  EXPECT_EQ(k->category, "한식");
  EXPECT_EQ(k->memo, "맛집");
  // Replaced also by empty texts.
  auto r = find("라면");
  EXPECT_EQ(r->id, ramen);
  EXPECT_EQ(r->active, 1);
  EXPECT_EQ(r->category, "");
  EXPECT_EQ(r->memo, "");
}

TEST_F(AddRests, RepeatedNameInOneBatchIsAddedOnceAndSkippedOnce) {
  // The blanks around the second name are trimmed before the lookup, so it meets the row just
  // added. The dessert is a separate entry, hence two added.
  Merged m = add({item("김밥", "meal", "", ""), item(" 김밥 ", "meal", "분식", "두번째"), item("김밥", "dessert")});
  EXPECT_EQ(m.added, 2);
  EXPECT_EQ(m.skipped, 1);
  // The second sighting filled the blanks of the first.
  EXPECT_EQ(find("김밥")->category, "분식");
  EXPECT_EQ(find("김밥")->memo, "두번째");

  // A removed entry met twice: revived by the first, filled by the second.
  db_->exec("UPDATE restaurants SET active = 0, category = '', memo = '' WHERE name = '김밥' AND kind = 'meal'");
  // The first item revives the row with an empty category and its own memo. The row is active by
  // the time the second arrives, so only the category is filled and the first memo stays.
  m = add({item("김밥", "meal", "", "첫"), item("김밥", "meal", "분식", "둘")});
  EXPECT_EQ(m.added, 1);
  EXPECT_EQ(m.skipped, 1);
  EXPECT_EQ(find("김밥")->category, "분식");
  EXPECT_EQ(find("김밥")->memo, "첫");
}

TEST_F(AddRests, OtherGroupsAreUntouched) {
  add_rests(*db_, other_, {item("김밥", "meal", "", "")});
  // No group filter is needed: at this point only the other group has a row of this name.
  db_->exec("UPDATE restaurants SET active = 0 WHERE name = '김밥'");
  // Counted as added because a new row is made; the removed row of the other group must not be
  // revived in its place.
  EXPECT_EQ(add({item("김밥", "meal", "분식", "싸다")}).added, 1);
  auto theirs = find("김밥", "meal", other_);
  EXPECT_EQ(theirs->active, 0);
  EXPECT_EQ(theirs->memo, "");
  EXPECT_NE(theirs->id, find("김밥")->id);
}

}  // namespace
}  // namespace lw
