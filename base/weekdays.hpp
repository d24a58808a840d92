#pragma once
// A set of ISO weekdays (1 = Monday ... 7 = Sunday): the days a place is
// closed. Bit d - 1 stands for day d, so a set fits one byte and the empty
// set is 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

using WeekdaySet = uint8_t;

// The set holding only day d; d must be 1 to 7.
inline WeekdaySet weekday_bit(int d) { return static_cast<WeekdaySet>(1u << (d - 1)); }
inline bool has_weekday(WeekdaySet s, int d) { return (s & weekday_bit(d)) != 0; }

// The days of the set in ascending order.
std::vector<int> weekday_list(WeekdaySet s);

// One-letter Korean names, Monday first: "월" ... "일".
std::string_view weekday_letter(int d);

}  // namespace lw
