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
};

struct MemberRow {
  int64_t group_id = 0;
  std::string uid, nick, role, joined;
};

}  // namespace lw
