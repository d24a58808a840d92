#pragma once
// Rows of the tables that several areas read.
#include <cstdint>
#include <string>

namespace lw {

struct GroupRow {
  int64_t id = 0;
  std::string name, code;
  int64_t include_new = 1, exclude_week = 1, resp_threshold = 3, member_edit = 1;
  std::string created;
  // From group_rules; these defaults when the group has no row there.
  int64_t recent_days = 0;        // 0: no rule; N: places visited in the last N days stay out
  std::string lunch_at;           // "HH:MM", or "" for none
  int64_t confirm_min_likes = 0;  // likes a draw needs before it is confirmed
};

struct MemberRow {
  int64_t group_id = 0;
  std::string uid, nick, role, joined;
};

}  // namespace lw
