#pragma once
// A group's draw rules beyond its settings: places visited in the last N
// days stay out of the pool, a lunch time that rings on every member's
// page, and the likes a draw needs before it can be confirmed.
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

inline constexpr int64_t RECENT_DAYS_MAX = 30;
inline constexpr int64_t CONFIRM_MIN_LIKES_MAX = 20;

// "HH:MM" with two digits each, 00:00 to 23:59.
bool is_clock_time(std::string_view text);

// Action rules (manager): body members recent_days (0-30), lunch_at
// ("HH:MM" or "") and confirm_min_likes (0-20); an absent member keeps its
// current value. A value out of range or of the wrong form is refused with
// a Korean 400 and nothing is written.
JsonObject act_rules(GroupCtx& g);

}  // namespace lw
