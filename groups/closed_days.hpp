#pragma once
// The weekdays on which a listed place is closed (table closed_days).
#include <cstdint>
#include <map>

#include "base/weekdays.hpp"
#include "groups/frame.hpp"

namespace lw {

// The closed days of every place of the group that has any, by entry id.
std::map<int64_t, WeekdaySet> group_closed_days(Db& db, int64_t group_id);
// A column for a query over restaurants named r: the entry's closed days
// as "1,3", NULL for none; read with closed_days_column. One statement then
// reads the places with their days.
inline constexpr const char* CLOSED_DAYS_COLUMN =
    "(SELECT group_concat(c.day) FROM closed_days c WHERE c.restaurant_id = r.id)";
WeekdaySet closed_days_column(const SQLite::Column& column);
// The closed days of one entry.
WeekdaySet closed_days_of(Db& db, int64_t restaurant_id);
// Replaces the entry's closed days (the empty set clears them); writes.
void set_closed_days(Db& db, int64_t restaurant_id, WeekdaySet days);

// The days as JSON: the ISO weekdays in ascending order.
JsonArray closed_json(WeekdaySet days);

// Action closed (editor), body {"id": <entry id>, "days": [1-7, ...]}: the
// place's closed days; an empty list clears them. Refused with a Korean 400
// for an entry that is not a listed place of the group (NEW_NAME included)
// and for days that are not a list of at most seven weekdays 1 to 7.
JsonObject act_closed(GroupCtx& g);

}  // namespace lw
