#pragma once
// Rows of the tables that several areas read, and the one reader of each.
#include <SQLiteCpp/SQLiteCpp.h>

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

// The row q stands on, read by column name: a groups row with the columns
// recent_days, lunch_at and confirm_min_likes of its rules beside it.
GroupRow read_group(SQLite::Statement& q);
// The row q stands on, read by column name: group_id, uid, nick, role, joined.
MemberRow read_member(SQLite::Statement& q);

}  // namespace lw
