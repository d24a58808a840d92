// The bounds on growth (see growth.hpp).
#include "access/growth.hpp"

#include <algorithm>

#include "access/admin.hpp"
#include "access/admin_ips.hpp"

namespace lw {

namespace {

// An end further away than cap.window can only come from a clock that was set back. With a 3600
// second window, a record ending at now + 5000 counts as no window, and so does one ending exactly
// at now.
bool in_window(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t now) {
  return r && r->until > now && r->until - now <= cap.window;
}

// The installing PC is an administrator by its address in every list the
// settings save; the second test keeps it unbounded under a list that came
// from elsewhere (a restored file) without the loopback addresses.
bool exempt(Ctx& c, Db& db) {
  const Settings s = Settings::read(db);
  if (is_admin(c, db, s)) return true;
  return is_loopback_ip(c.ip()) && !relayed_by_proxy(c) && sent_to_this_server(c, s);
}

}  // namespace

// The record's failures field holds the growth count here: 2990 places counted under a cap of 3000
// leave 10. The floor of 0 covers a count above the cap, which after_growth does not prevent.
int64_t rate_room(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t now) {
  if (!in_window(r, cap, now)) return cap.max;
  return std::max<int64_t>(0, cap.max - r->failures);
}

int64_t rate_wait(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t now) {
  if (!in_window(r, cap, now)) return 1;
  return std::max<int64_t>(1, r->until - now);
}

// The end is fixed by the first growth and later ones only add to the count. Three groups at 1000
// set the end to 87400; one more at 2000 gives a count of 4 and the same end.
ThrottleRecord after_growth(const std::optional<ThrottleRecord>& r, const RateCap& cap, int64_t n, int64_t now) {
  if (!in_window(r, cap, now)) return ThrottleRecord{n, now + cap.window, now};
  return ThrottleRecord{r->failures + n, r->until, now};
}

Allowance growth_allowance(Ctx& c, Db& db, const RateCap& cap) {
  Allowance a;
  // Only the address is kept, and count_growth reads through it later, so the cap must outlive the
  // Allowance, as the constants in growth.hpp do.
  a.cap = &cap;
  a.exempt = exempt(c, db);
  if (a.exempt) return a;
  a.now = unix_now();
  a.key = std::string(cap.key_prefix) + c.ip();
  a.record = load_throttle(db, a.key);
  a.room = rate_room(a.record, cap, a.now);
  a.wait = rate_wait(a.record, cap, a.now);
  return a;
}

// Builds on the record and time that growth_allowance loaded and does not read again, so a second
// call with the same Allowance would not include the first one's n. The exempt test must come
// first: such an Allowance has no key or record.
void count_growth(Db& db, const Allowance& a, int64_t n) {
  if (a.exempt || n <= 0) return;
  save_throttle(db, a.key, after_growth(a.record, *a.cap, n, a.now), a.now);
}

std::string groups_full_message() {
  return "그룹이 너무 많습니다: 이 서버에는 그룹을 " + std::to_string(GROUPS_MAX) +
         "개까지 만들 수 있습니다. 관리자에게 쓰지 않는 그룹을 지워 달라고 하세요";
}

std::string group_rate_message(int64_t wait) {
  return "이 주소에서는 하루에 그룹을 " + std::to_string(GROUP_CREATIONS.max) + "개까지 만들 수 있습니다. " +
         wait_text(wait) + " 후에 다시 시도하세요";
}

std::string place_rate_message(int64_t room, int64_t wait) {
  std::string head =
      "이 주소에서는 한 시간에 식당을 " + std::to_string(PLACES_ADDED.max) + "곳까지 추가할 수 있습니다. ";
  if (room > 0) head += "지금은 " + std::to_string(room) + "곳만 더 넣을 수 있는데 새로 넣을 식당이 그보다 많아 ";
  return head + "아무것도 추가하지 않았습니다. " + wait_text(wait) + " 후에 다시 시도하세요";
}

}  // namespace lw
