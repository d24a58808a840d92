// Calendar arithmetic on day texts: the ISO week key and day offsets.
//
// Dates are handled as day numbers counted from 1970-01-01 in the proleptic
// Gregorian calendar (std::chrono's civil calendar), so no time zone or
// daylight-saving rule can move a day.
#include "draw/week.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace lw {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

bool digits(std::string_view s) {
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return !s.empty();
}

int number(std::string_view s) {
  int v = 0;
  for (char ch : s) v = v * 10 + (ch - '0');
  return v;
}

sys_days valid_day(std::string_view text) {
  std::optional<sys_days> d = parse_day(text);
  if (!d) throw std::runtime_error("날짜가 아닙니다: " + std::string(text));
  return *d;
}

std::string day_text_of(sys_days d) {
  year_month_day ymd{d};
  int y = static_cast<int>(ymd.year());
  if (y < 0 || y > 9999) throw std::runtime_error("날짜가 범위를 벗어났습니다");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

// Monday of the ISO week 1 of the given ISO year: the Monday of the week
// that holds 4 January.
sys_days week1_monday(int iso_year) {
  sys_days jan4{year{iso_year} / 1 / 4};
  std::chrono::weekday wd{jan4};
  unsigned from_monday = (wd.c_encoding() + 6) % 7;  // Monday 0 .. Sunday 6
  return jan4 - std::chrono::days{from_monday};
}

}  // namespace

std::optional<sys_days> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text.substr(0, 4)) ||
      !digits(text.substr(5, 2)) || !digits(text.substr(8, 2)))
    return std::nullopt;
  year_month_day ymd{year{number(text.substr(0, 4))}, month{static_cast<unsigned>(number(text.substr(5, 2)))},
                     day{static_cast<unsigned>(number(text.substr(8, 2)))}};
  if (!ymd.ok()) return std::nullopt;
  return sys_days{ymd};
}

std::string week_key(sys_days d) {
  // The ISO year is the calendar year of the week's Thursday.
  unsigned from_monday = (std::chrono::weekday{d}.c_encoding() + 6) % 7;
  sys_days thursday = d - std::chrono::days{from_monday} + std::chrono::days{3};
  int iso_year = static_cast<int>(year_month_day{thursday}.year());
  int week = static_cast<int>((d - week1_monday(iso_year)).count() / 7) + 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d", iso_year, week);
  return buf;
}

std::string week_key(std::string_view text) { return week_key(valid_day(text)); }

std::string add_days(std::string_view text, int n) { return day_text_of(valid_day(text) + std::chrono::days{n}); }

}  // namespace lw
