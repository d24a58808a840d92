/*
 * Turns a weekday set into day numbers and looks up the letter of a day.
 */
#include "base/weekdays.hpp"

#include <array>

namespace lw {

std::vector<int> weekday_list(WeekdaySet s) {
  std::vector<int> out;
  for (int d = 1; d <= 7; ++d)
    if (has_weekday(s, d)) out.push_back(d);
  return out;
}

std::string_view weekday_letter(int d) {
  static constexpr std::array<std::string_view, 7> LETTERS{"월", "화", "수", "목", "금", "토", "일"};
  // Day 0 wraps to a huge index, so at() throws for it as for 8.
  return LETTERS.at(static_cast<size_t>(d - 1));
}

}  // namespace lw
