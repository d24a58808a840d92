#pragma once
// The daily draw: spins, votes, confirmation, renaming, and the snapshot.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

JsonObject act_spin(GroupCtx& g);
JsonObject act_vote(GroupCtx& g);
JsonObject act_confirm(GroupCtx& g);
JsonObject act_rename(GroupCtx& g);
Reply api_state(Ctx& c, Db& db);  // GET /api/g/<id>/state, params[0] = id

// The suggested categories sent with every snapshot, in this order.
inline constexpr std::array<std::string_view, 13> PRESET_CATS{"한식",   "중식",       "일식", "양식", "분식",
                                                              "아시안", "패스트푸드", "치킨", "고기", "해산물",
                                                              "카페",   "베이커리",   "기타"};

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
