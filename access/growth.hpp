#pragma once
// Bounds on how much any visitor can make the database grow. An office
// never meets them; someone filling the disk on purpose always does. The
// numbers come from an office of 300 (docs/security.md):
//  - groups in all: GROUPS_MAX. Colleagues eat in circles of a few to a few
//    dozen, so 300 people make tens of groups; 500 leaves room for years of
//    groups nobody uses any more until an administrator clears them.
//  - new groups from one address in a day: a person makes one or two, a
//    shared PC a few; ten.
//  - places added from one address in an hour: LIST_MAX, so the largest
//    legitimate list still arrives in one paste, upload or list code.
// The administrator (by address or PIN) and the installing PC are not
// bounded, so whoever cleans up can also set up. Together with LIST_MAX the
// whole file stays within about a gigabyte whatever any number of addresses
// do, and one address needs days to get near that.
//
// The counts live in the table "throttle" beside the guessing records, keyed
// "grow:groups:<address>" and "grow:places:<address>": a count, the end of
// its window and the time of the last growth.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "access/throttle.hpp"
#include "http/ctx.hpp"
#include "store/db.hpp"

namespace lw {

inline constexpr int64_t GROUPS_MAX = 500;

// So many per address within a window that begins with its first growth.
struct RateCap {
  std::string_view key_prefix;
  int64_t max;
  int64_t window;  // seconds
};
inline constexpr RateCap GROUP_CREATIONS{"grow:groups:", 10, 24 * 60 * 60};
inline constexpr RateCap PLACES_ADDED{"grow:places:", 3000, 60 * 60};

// How many more the record allows at now; a window that ended, or one that a
// clock set back would stretch, allows the whole cap again.
int64_t rate_room(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t now);
// Seconds until the record's window ends (at least 1).
int64_t rate_wait(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t now);
// The record after n more at now.
ThrottleRecord after_growth(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t n, int64_t now);

// What the request's address may still add under the cap.
struct Allowance {
  bool exempt = false;  // the administrator or the installing PC: no bound
  int64_t room = 0;     // how many more; meaningless when exempt
  int64_t wait = 0;     // seconds until the window ends, for the refusal
  std::string key;
  std::optional<ThrottleRecord> record;
  int64_t now = 0;
  const RateCap* cap = nullptr;
};
Allowance growth_allowance(Ctx& c, Db& db, const RateCap& cap);
// Counts n more against the address (the caller commits); nothing for an
// exempt request or n = 0.
void count_growth(Db& db, const Allowance& a, int64_t n);

// "그룹이 너무 많습니다: …"
std::string groups_full_message();
// "이 주소에서는 하루에 그룹을 10개까지 만들 수 있습니다. …"
std::string group_rate_message(int64_t wait);
// "이 주소에서는 한 시간에 식당을 3000곳까지 추가할 수 있습니다. …", given how
// many places were still allowed.
std::string place_rate_message(int64_t room, int64_t wait);

}  // namespace lw
