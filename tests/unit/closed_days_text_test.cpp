// The closed days of a place as a spreadsheet cell, both ways.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lists/closed_days_text.hpp"

namespace lw {
namespace {

// Builds the expected set by OR-ing one bit per day, 1 for 월 through 7 for 일, so order and repeats
// make no difference and an empty list gives 0.
WeekdaySet days(std::initializer_list<int> ds) {
  WeekdaySet s = 0;
  for (int d : ds) s |= weekday_bit(d);
  return s;
}

TEST(ClosedDaysText, ReadsNamesNumbersAndRunsOfLetters) {
  struct Case {
    std::string cell;
    // nullopt means the cell is refused, which differs from the empty set a blank cell gives.
    std::optional<WeekdaySet> want;
  };
  // Letters may run together but digits may not: "월수금" is three days, while "17" is refused and
  // "1,7" is two.
  const std::vector<Case> cases = {
      {"", days({})},
      {"  ", days({})},
      {"월", days({1})},
      {"월, 수", days({1, 3})},
      {"월요일 수요일", days({1, 3})},
      {"월수금", days({1, 3, 5})},
      {"토·일", days({6, 7})},
      {"토/일;월", days({1, 6, 7})},
      {"1,7", days({1, 7})},
      {"일\u3000월", days({1, 7})},  // an ideographic space trims away
      {"수,수", days({3})},
      {"매주", std::nullopt},
      {"0", std::nullopt},
      {"8", std::nullopt},
      {"17", std::nullopt},
      {"월요", std::nullopt},
      {"Mon", std::nullopt},
      {"월x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_closed_days(c.cell), c.want) << c.cell;
}

TEST(ClosedDaysText, WritesLettersThatReadBack) {
  EXPECT_EQ(closed_days_text(0), "");
  EXPECT_EQ(closed_days_text(days({3, 1})), "월, 수");
  EXPECT_EQ(closed_days_text(days({1, 2, 3, 4, 5, 6, 7})), "월, 화, 수, 목, 금, 토, 일");
  // Seven days make 2^7 = 128 sets; 0 goes through the empty text and must come back as 0, not
  // nullopt.
  for (WeekdaySet s = 0; s < 128; ++s) EXPECT_EQ(read_closed_days(closed_days_text(s)), s);
}

}  // namespace
}  // namespace lw
