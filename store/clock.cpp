/*
 * Splits one reading of the system clock into local calendar fields, and turns such fields into
 * zero-padded texts that, for four-digit years, sort as strings in the order of the fields.
 */
#include "store/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/os.hpp"

namespace lw {

LocalTime local_now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  // Both parts come from this one count, so the fraction belongs to its second: 1500000 gives
  // second 1 and micro 500000.
  auto us = duration_cast<microseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1000000);
  const std::tm tm = os::local_time(secs);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.micro = static_cast<int>(us % 1000000);
  return t;
}

std::string day_text(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

std::string timestamp_text(const LocalTime& t) {
  char buf[48];
  if (t.micro == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.micro);
  return buf;
}

Moment current_moment(const WallClock& clock) {
  // Read once for both texts, so they name the same day even around midnight.
  LocalTime t = clock.now();
  return Moment{day_text(t), timestamp_text(t)};
}

}  // namespace lw
