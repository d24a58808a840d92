#pragma once
// Groups, membership and the group's own actions.
#include <optional>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "groups/frame.hpp"

namespace lw {

inline constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// Members one group may have: an office's worth. Each cookieless join would
// otherwise add one, and every member is listed in the state every screen
// polls.
inline constexpr int64_t MAX_MEMBERS = 300;

// A text member of a request body: absent, null, true/false, arrays and
// objects give empty text; a number gives its JSON text ("7", "4.5").
std::string body_text(const Json& body, std::string_view key);

// A code no group has, of symbols drawn from random (the server's, the
// strong source).
std::string new_code(Db& db, RandomSource& random);
void ensure_new_rows(Db& db, int64_t group_id);

// The group with that id and the visitor's membership of it.
struct Membership {
  std::optional<GroupRow> group;
  std::optional<MemberRow> member;
};
Membership member(Ctx& c, Db& db, int64_t group_id);
// The group id named by the route's first capture (<id>, ASCII digits). An id
// beyond the 64-bit range names no group and reads as 0, which no group has,
// so the membership gate answers it like any group the visitor is not in.
int64_t path_group_id(const Ctx& c);
// The gate of every group endpoint: the group and membership, or ApiError 403
// "이 그룹의 구성원이 아닙니다".
std::pair<GroupRow, MemberRow> require_member(Ctx& c, Db& db, int64_t group_id);

// The same gate for an endpoint that shows every member: the group, all its
// memberships in join order (join time, then the order of joining), and
// which of them is the visitor's; members are read once.
struct GroupRoster {
  GroupRow group;
  std::vector<MemberRow> members;
  size_t visitor = 0;  // index into members
};
GroupRoster require_member_roster(Ctx& c, Db& db, int64_t group_id);

Reply api_group_create(Ctx& c, Db& db);  // POST /api/group
// POST /api/join. Wrong codes are counted per address (see
// access/throttle.hpp): after a few, the address waits before any code of
// it is looked at. A right code is never counted, and no wait is added to it.
Reply api_join(Ctx& c, Db& db);

}  // namespace lw
