#include "draw/week.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace lw {
namespace {

TEST(WeekKey, IsoYearAndWeekAcrossYearEnds) {
  struct Case {
    const char* day;
    const char* key;
  } cases[] = {
      {"2024-12-29", "2024-52"},                             // Sunday: last day of 2024's week 52
      {"2024-12-30", "2025-01"},                             // Monday: already 2025's week 1
      {"2025-01-01", "2025-01"}, {"2025-01-05", "2025-01"},  // Sunday closes that week
      {"2025-01-06", "2025-02"}, {"2021-01-03", "2020-53"},  // a 53-week year reaching into January
      {"2020-12-31", "2020-53"}, {"2021-01-04", "2021-01"}, {"2026-12-31", "2026-53"},
      {"2027-01-01", "2026-53"}, {"2027-01-04", "2027-01"}, {"2023-01-01", "2022-52"},
      {"2023-01-02", "2023-01"}, {"2024-02-29", "2024-09"}, {"2025-06-13", "2025-24"},  // a Friday
      {"2025-06-15", "2025-24"},                                                        // its Sunday
      {"2025-06-16", "2025-25"},                                                        // the next Monday
  };
  for (const auto& c : cases) EXPECT_EQ(week_key(c.day), c.key) << c.day;
}

TEST(WeekKey, RefusesTextsThatAreNoDate) {
  for (const char* bad : {"", "2024-1-01", "2024-13-01", "2023-02-29", "2024-04-31", "20241230", "2024-12-3x",
                          "2024/12/30", " 2024-12-30"})
    EXPECT_THROW(week_key(bad), std::runtime_error) << bad;
}

// The one reader of day texts: a real date in exactly the stored form, or
// nothing. Week keys and offsets refuse exactly what it refuses.
TEST(ParseDay, ExactFormOfRealDates) {
  using std::chrono::sys_days;
  using namespace std::chrono_literals;
  ASSERT_TRUE(parse_day("2024-02-29"));
  EXPECT_EQ(*parse_day("2024-02-29"), sys_days{2024y / 2 / 29});
  EXPECT_EQ(*parse_day("0000-01-01"), sys_days{0y / 1 / 1});
  EXPECT_EQ(*parse_day("9999-12-31"), sys_days{9999y / 12 / 31});
  for (const char* bad : {"", "2024-1-01", "2024-13-01", "2023-02-29", "2024-04-31", "20241230", "2024-12-3x",
                          "2024/12/30", " 2024-12-30", "2024-12-30 ", "2024-00-10", "2024-01-00", "+024-01-01",
                          "2024-12-30T00:00:00", "２０２４-12-30"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_day(bad));
    EXPECT_THROW(add_days(bad, 0), std::runtime_error);
  }
  EXPECT_EQ(week_key(*parse_day("2026-12-31")), "2026-53");
}

TEST(AddDays, CrossesMonthsYearsAndLeapDays) {
  struct Case {
    const char* day;
    int n;
    const char* want;
  } cases[] = {
      {"2024-12-31", 1, "2025-01-01"},   {"2025-01-01", -1, "2024-12-31"}, {"2024-02-28", 1, "2024-02-29"},
      {"2023-02-28", 1, "2023-03-01"},   {"2024-03-01", -1, "2024-02-29"}, {"2025-06-16", -13, "2025-06-03"},
      {"2025-06-16", -56, "2025-04-21"}, {"2025-06-16", 0, "2025-06-16"},  {"2000-02-28", 366, "2001-02-28"},
  };
  for (const auto& c : cases) EXPECT_EQ(add_days(c.day, c.n), c.want) << c.day << " " << c.n;
  EXPECT_THROW(add_days("2024-02-30", 1), std::runtime_error);
}

}  // namespace
}  // namespace lw
