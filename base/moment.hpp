#pragma once
// Times of the local calendar: a clock's reading, and the fixed times of one
// request, which every rule of the request uses, so a request that runs
// across midnight still sees one day.
#include <string>

namespace lw {

// A local calendar date and time of day.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int micro = 0;  // 0..999999
};

struct Moment {
  std::string today;  // "YYYY-MM-DD"
  std::string now;    // "YYYY-MM-DDTHH:MM:SS.ffffff", without the fraction when it is 0
};

}  // namespace lw
