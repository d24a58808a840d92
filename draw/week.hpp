#pragma once
#include <string>
#include <string_view>

namespace lw {

// ISO 8601 week-numbering year and week of a day text "YYYY-MM-DD", as
// "YYYY-WW" (2024-12-30 gives "2025-01"). Throws std::runtime_error on a day
// text that is not a valid date.
std::string week_key(std::string_view day);

// The day text n days after (negative: before) the given day text.
std::string add_days(std::string_view day, int n);

}  // namespace lw
