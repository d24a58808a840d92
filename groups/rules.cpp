/*
 * Changes a group's draw rules in one action: act_rules starts from the values in force, replaces
 * those the body carries once each is checked, and writes all three together. A refusal throws
 * before the write, so one bad value leaves the others unchanged too.
 */
#include "groups/rules.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "base/ints.hpp"
#include "http/api_error.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// A whole number in the range, from a JSON number or a text of digits;
// nullopt for anything else (fractions, booleans, other texts, null).
std::optional<int64_t> whole_in(const Json& v, int64_t lo, int64_t hi) {
  std::optional<int64_t> n;
  // A double counts only when it is finite, has no fraction and is below 1e6 in size, which also
  // keeps the cast to int64_t defined: 7.0 gives 7, while 7.5 leaves n empty and is refused below.
  if (v.is_int())
    n = v.as_int();
  else if (v.is_double() && std::isfinite(v.as_double()) && std::trunc(v.as_double()) == v.as_double() &&
           std::fabs(v.as_double()) < 1e6)
    n = static_cast<int64_t>(v.as_double());
  else if (v.is_string() && !v.has_lone_surrogate())
    n = parse_int_text(v.as_string());
  if (!n || *n < lo || *n > hi) return std::nullopt;
  return n;
}

}  // namespace

bool is_clock_time(std::string_view t) {
  if (t.size() != 5 || t[2] != ':' || !digit(t[0]) || !digit(t[1]) || !digit(t[3]) || !digit(t[4])) return false;
  // "23:59" gives h 23 and m 59 and passes; "24:00" has the right form but fails on h.
  int h = (t[0] - '0') * 10 + (t[1] - '0');
  int m = (t[3] - '0') * 10 + (t[4] - '0');
  return h < 24 && m < 60;
}

JsonObject act_rules(GroupCtx& g) {
  if (!g.manager) throw ApiError{403, "방장만 바꿀 수 있습니다"};
  const Json& b = g.body();
  int64_t recent = g.group.recent_days;
  std::string lunch_at = g.group.lunch_at;
  int64_t min_likes = g.group.confirm_min_likes;

  if (const Json* v = b.get("recent_days")) {
    auto n = whole_in(*v, 0, RECENT_DAYS_MAX);
    if (!n) throw ApiError{400, "최근 제외 일수는 0~30 사이의 정수로 입력하세요"};
    recent = *n;
  }
  if (const Json* v = b.get("lunch_at")) {
    if (!v->is_string() || v->has_lone_surrogate() || (!v->as_string().empty() && !is_clock_time(v->as_string())))
      throw ApiError{400, "점심 시간은 12:00처럼 시:분으로 입력하거나 비워 두세요"};
    lunch_at = v->as_string();
  }
  if (const Json* v = b.get("confirm_min_likes")) {
    auto n = whole_in(*v, 0, CONFIRM_MIN_LIKES_MAX);
    if (!n) throw ApiError{400, "확정에 필요한 좋아요 수는 0~20 사이의 정수로 입력하세요"};
    min_likes = *n;
  }

  // A group without a row gets one; for a group that has one, the conflict on group_id turns the
  // insert into an update.
  run(g.db,
      "INSERT INTO group_rules (group_id, recent_days, lunch_at, confirm_min_likes) "
      "VALUES (?, ?, ?, ?) ON CONFLICT (group_id) DO UPDATE SET "
      "recent_days = excluded.recent_days, lunch_at = excluded.lunch_at, "
      "confirm_min_likes = excluded.confirm_min_likes",
      g.group.id, recent, lunch_at, min_likes);
  return {};
}

}  // namespace lw
