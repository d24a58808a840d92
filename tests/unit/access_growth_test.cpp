// The growth bounds' counting: a window from the first growth, the cap within
// it, a fresh cap after it.
#include <gtest/gtest.h>

#include "access/growth.hpp"

namespace lw {
namespace {

constexpr int64_t T0 = 1'800'000'000;

TEST(Growth, ACapPerWindowThatBeginsWithTheFirstGrowth) {
  const RateCap& cap = PLACES_ADDED;
  std::optional<ThrottleRecord> r;
  EXPECT_EQ(rate_room(r, cap, T0), cap.max);

  r = after_growth(r, cap, 2990, T0);
  EXPECT_EQ(r->failures, 2990);
  EXPECT_EQ(r->until, T0 + cap.window);
  EXPECT_EQ(rate_room(r, cap, T0 + 10), 10);
  EXPECT_EQ(rate_wait(r, cap, T0 + 10), cap.window - 10);

  // Later growth in the window adds up and keeps the window's end.
  r = after_growth(r, cap, 10, T0 + 600);
  EXPECT_EQ(r->until, T0 + cap.window);
  EXPECT_EQ(rate_room(r, cap, T0 + 600), 0);
  EXPECT_EQ(rate_room(r, cap, T0 + cap.window - 1), 0);
  EXPECT_EQ(rate_wait(r, cap, T0 + cap.window - 1), 1);

  // Over: the whole cap again, and the next growth opens a new window.
  EXPECT_EQ(rate_room(r, cap, T0 + cap.window), cap.max);
  r = after_growth(r, cap, 1, T0 + cap.window + 5);
  EXPECT_EQ(r->failures, 1);
  EXPECT_EQ(r->until, T0 + 2 * cap.window + 5);

  // A record beyond the window from now (a clock set back, a file from
  // elsewhere) does not lengthen the bound.
  ThrottleRecord far{cap.max, T0 + 100 * cap.window, T0};
  EXPECT_EQ(rate_room(far, cap, T0), cap.max);
  EXPECT_EQ(after_growth(far, cap, 1, T0).until, T0 + cap.window);
}

TEST(Growth, Messages) {
  EXPECT_EQ(
      groups_full_message(),
      "그룹이 너무 많습니다: 이 서버에는 그룹을 500개까지 만들 수 있습니다. 관리자에게 쓰지 않는 그룹을 지워 달라고 "
      "하세요");
  EXPECT_EQ(group_rate_message(5 * 3600 + 60),
            "이 주소에서는 하루에 그룹을 10개까지 만들 수 있습니다. 5시간 1분 후에 다시 시도하세요");
  EXPECT_EQ(
      place_rate_message(0, 1200),
      "이 주소에서는 한 시간에 식당을 3000곳까지 추가할 수 있습니다. 아무것도 추가하지 않았습니다. 20분 후에 다시 "
      "시도하세요");
  EXPECT_EQ(
      place_rate_message(10, 59),
      "이 주소에서는 한 시간에 식당을 3000곳까지 추가할 수 있습니다. 지금은 10곳만 더 넣을 수 있는데 새로 넣을 식당이 "
      "그보다 많아 아무것도 추가하지 않았습니다. 59초 후에 다시 시도하세요");
}

}  // namespace
}  // namespace lw
