#pragma once
// Calendar arithmetic on day texts "YYYY-MM-DD".
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// A strict day text: four, two and two ASCII digits joined by '-', naming a
// real date. Anything else (wrong shape, 2024-02-30, a damaged or hand-edited
// row) gives nullopt.
std::optional<std::chrono::sys_days> parse_day(std::string_view text);

// ISO 8601 week-numbering year and week of a day, as "YYYY-WW" (2024-12-30
// gives "2025-01").
std::string week_key(std::chrono::sys_days day);
// The same for a day text; throws std::runtime_error on a day text that is
// not a valid date.
std::string week_key(std::string_view day);

// The day text n days after (negative: before) the given day text. Throws
// std::runtime_error on a day text that is not a valid date, or when the
// result leaves the years 0000 to 9999.
std::string add_days(std::string_view day, int n);

}  // namespace lw
