#include "store/busy_wait.hpp"

#include <algorithm>

namespace lw {

namespace {

constexpr std::chrono::microseconds LONGEST{1000};
// Each look costs a few system calls; with many waiters and a slow disk,
// shorter pauses would spend the CPUs the lock holder needs.
constexpr std::chrono::microseconds SHORTEST{200};
constexpr std::chrono::microseconds HOLDER{50};
// A waiter looks once more often for every this much it has waited: after
// 20 ms five times as often as a newcomer.
constexpr std::chrono::microseconds AGE_STEP{5000};

}  // namespace

std::chrono::microseconds busy_pause(std::chrono::steady_clock::duration waited, bool holds_write_lock) {
  if (holds_write_lock) return HOLDER;
  auto age = std::chrono::duration_cast<std::chrono::microseconds>(waited);
  if (age.count() < 0) age = {};
  auto pause = LONGEST / (1 + age / AGE_STEP);
  return std::max(pause, SHORTEST);
}

}  // namespace lw
