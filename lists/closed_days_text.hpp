#pragma once
// The closed days of a place as a spreadsheet cell: "월, 수" in the list
// download, read back by an import that finds the column's header.
#include <optional>
#include <string>
#include <string_view>

#include "base/weekdays.hpp"

namespace lw {

// The header of the list download's column after the memo.
inline constexpr std::string_view CLOSED_HEADER = "휴무일";

// The days as their one-letter names joined by ", " ("" for none).
std::string closed_days_text(WeekdaySet days);

// A cell read back: day names ("월", "월요일"), runs of one-letter names
// ("월수금") or the ISO numbers 1 to 7, separated by blanks (the
// ideographic and no-break spaces too), commas, slashes, semicolons or
// middle dots; an empty cell is no day. nullopt when
// anything else stands in it.
std::optional<WeekdaySet> read_closed_days(std::string_view cell);

}  // namespace lw
