/*
 * Puts the membership and rights checks in front of the group actions through one routine,
 * open_group. For an input read in stages they run first in a read transaction, then again inside
 * the caller's write transaction, where the action gets the freshly built GroupCtx.
 */
#include "groups/frame.hpp"

#include <sqlite3.h>

#include <cassert>

#include "access/admin.hpp"
#include "groups/groups.hpp"
#include "http/api_error.hpp"
#include "store/transaction.hpp"

namespace lw {

namespace {

GroupCtx open_group(Ctx& c, Db& db, int64_t group_id, bool edit) {
  auto [group, membership] = require_member(c, db, group_id);
  GroupCtx g{c, db, std::move(group), std::move(membership)};
  g.manager = can_manage(c, db, &g.member);
  // A manager is always an editor; a nonzero member_edit makes every member one.
  g.editor = g.manager || g.group.member_edit != 0;
  if (edit && !g.editor) throw ApiError{403, "이 그룹은 방장만 식당을 바꿀 수 있습니다"};
  return g;
}

}  // namespace

void check_group_gates(Ctx& c, int64_t group_id, bool edit) {
  in_transaction(c.server.db_path, c.server.busy_give_up, TxKind::Read,
                 [&](Db& db) { return open_group(c, db, group_id, edit).editor; });
}

WriteStage read_stage(Ctx& c, int64_t group_id, bool edit, ReadStage read) {
  check_group_gates(c, group_id, edit);
  return read(c);
}

Reply group_action(Ctx& c, Db& db, int64_t group_id, bool edit, const WriteStage& action) {
  // SQLite turns autocommit off while an explicit transaction is open.
  assert(!sqlite3_get_autocommit(db.getHandle()) && "actions run inside the caller's write transaction");
  GroupCtx g = open_group(c, db, group_id, edit);
  return ok_reply(action(g));
}

JsonObject unknown_action(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }

}  // namespace lw
