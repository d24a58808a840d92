#pragma once
// The text forms of time kept in the file, from the server PC's local clock.
#include <string>

#include "base/moment.hpp"

namespace lw {

// A local calendar date and time of day.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int micro = 0;  // 0..999999
};

// Now, on the local clock (or the pinned time while a PinnedClock lives).
LocalTime local_now();

// For tests only; nothing a request carries reaches it. While one lives, the
// whole process reads its time instead of the PC's clock, so a test can put a
// running server on any day (a week 53, a year end) without waiting. One at a
// time; the clock runs normally again once it is gone.
class PinnedClock {
 public:
  explicit PinnedClock(const LocalTime& t);
  ~PinnedClock();
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;
  // Moves the pinned time.
  void set(const LocalTime& t);
};

// "YYYY-MM-DD".
std::string day_text(const LocalTime& t);
// "YYYY-MM-DDTHH:MM:SS.ffffff", without the fraction when micro is 0.
std::string timestamp_text(const LocalTime& t);

// Today and now as texts, read once from the clock.
Moment current_moment();

}  // namespace lw
