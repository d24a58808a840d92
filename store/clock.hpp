#pragma once
// The text forms of time kept in the file, from the server PC's local clock.
#include <string>

namespace lw {

// A local calendar date and time of day.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int micro = 0;  // 0..999999
};

// Now, on the local clock.
LocalTime local_now();

// "YYYY-MM-DD".
std::string day_text(const LocalTime& t);
// "YYYY-MM-DDTHH:MM:SS.ffffff", without the fraction when micro is 0.
std::string timestamp_text(const LocalTime& t);

// The fixed times of one request: every rule of the request uses these.
struct Moment {
  std::string today;  // day text
  std::string now;    // timestamp text
  static Moment current();
};

}  // namespace lw
