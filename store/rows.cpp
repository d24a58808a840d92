// Reading the shared rows by column name, so a statement may select them in
// any order or with more columns beside them.
#include "store/rows.hpp"

namespace lw {

GroupRow read_group(SQLite::Statement& q) {
  GroupRow g;
  g.id = q.getColumn("id").getInt64();
  g.name = q.getColumn("name").getString();
  g.code = q.getColumn("code").getString();
  g.include_new = q.getColumn("include_new").getInt64();
  g.exclude_week = q.getColumn("exclude_week").getInt64();
  g.resp_threshold = q.getColumn("resp_threshold").getInt64();
  g.member_edit = q.getColumn("member_edit").getInt64();
  g.created = q.getColumn("created").getString();
  g.recent_days = q.getColumn("recent_days").getInt64();
  g.lunch_at = q.getColumn("lunch_at").getString();
  g.confirm_min_likes = q.getColumn("confirm_min_likes").getInt64();
  return g;
}

MemberRow read_member(SQLite::Statement& q) {
  MemberRow m;
  m.group_id = q.getColumn("group_id").getInt64();
  m.uid = q.getColumn("uid").getString();
  m.nick = q.getColumn("nick").getString();
  m.role = q.getColumn("role").getString();
  m.joined = q.getColumn("joined").getString();
  return m;
}

}  // namespace lw
