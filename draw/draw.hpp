#pragma once
// Reading spins and their votes, shared by the draw actions and the snapshot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "store/db.hpp"

namespace lw {

// One spins row.
struct SpinRow {
  int64_t id = 0;
  int64_t group_id = 0;
  std::string kind, name, d, ts, status, by_uid, category;
};

// The group's spin of that kind on that day with the highest id, whatever
// its status; none when the day has no spin.
std::optional<SpinRow> todays_spin(Db& db, int64_t group_id, std::string_view kind, std::string_view today);

// Like and dislike counts of a spin.
struct VoteCount {
  int64_t up = 0, down = 0;
};
VoteCount vote_count(Db& db, int64_t spin_id);

// The summary of a spin for a visitor: id, name, category, status, ts, up,
// down, mine (1, -1, or 0 when the visitor has not voted), then likes and
// dislikes (the nicks of the voters who are members, in voting order). null
// when there is no spin.
Json spin_info(Db& db, const std::optional<SpinRow>& spin, std::string_view uid);

}  // namespace lw
