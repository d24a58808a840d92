#pragma once
// The usage figures behind the two statistics endpoints, as plain functions of
// a connection and the day they are computed for, so that any date can be
// tested. They only read, and every figure is one SQL aggregate or a read of
// the running tallies: nothing loads a whole table into memory.
//
// A confirmation is a visit with a spin reference; visits without one (from
// older files) count only where visits are counted in general (`unvisited`).
// Rows whose day text is not a valid "YYYY-MM-DD" date are left out of the
// figures that place a day in a week or on a weekday.
#include <cstdint>
#include <string_view>

#include "base/json.hpp"
#include "store/db.hpp"

namespace lw {

// The members after `ok` of the administrator's statistics, in reply order:
// totals, daily (the 14 days ending today, oldest first), weekday (Monday
// first), groups (by spins, highest first; ties by name, then id), top (at
// most 10 names by confirmations; ties by name). today is a day text.
JsonObject admin_figures(Db& db, std::string_view today);

// The members after `ok` of one group's statistics, in reply order: spins,
// confirms, rate, members, unvisited, top (at most 8; ties by name, then meal
// before dessert), cats (ties by category name), weeks (the 8 weeks ending
// with today's, oldest first), voters (at most 5 current members; ties by
// nick, then visitor id), fair (per place: drawn, confirmed, disliked; see
// stats/fairness.hpp). today is a day text.
JsonObject group_figures(Db& db, int64_t group_id, std::string_view today);

// confirms * 100 / spins rounded to the nearest integer, an exact half going
// to the even neighbour; 0 when spins is 0.
int64_t confirm_rate(int64_t confirms, int64_t spins);

}  // namespace lw
