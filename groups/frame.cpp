#include "groups/frame.hpp"

#include <sqlite3.h>

#include <cassert>

#include "access/admin.hpp"
#include "groups/groups.hpp"
#include "http/api_error.hpp"
#include "store/transaction.hpp"

namespace lw {

namespace {

const ActionEntry* find_action(const std::vector<ActionEntry>& table, const std::string& action) {
  for (const ActionEntry& a : table)
    if (a.name == action) return &a;
  return nullptr;
}

// Membership before everything, also before an unknown action name; then the
// rights, and the edit gate of the action when it is known.
GroupCtx open_group(Ctx& c, Db& db, int64_t group_id, const ActionEntry* a) {
  auto [group, membership] = require_member(c, db, group_id);
  GroupCtx g{c, db, std::move(group), std::move(membership)};
  g.manager = can_manage(c, db, &g.member);
  g.editor = g.manager || g.group.member_edit != 0;
  if (a && a->gate == Gate::Editor && !g.editor) throw ApiError{403, "이 그룹은 방장만 식당을 바꿀 수 있습니다"};
  return g;
}

}  // namespace

void check_read_gates(Ctx& c, int64_t group_id, const std::string& action, const std::vector<ActionEntry>& table) {
  const ActionEntry* a = find_action(table, action);
  if (!a || !a->read) return;
  in_transaction(c.server.db_path, c.server.busy_give_up, TxKind::Read,
                 [&](Db& db) { return open_group(c, db, group_id, a).editor; });
}

std::any read_action_input(Ctx& c, int64_t group_id, const std::string& action, const std::vector<ActionEntry>& table) {
  const ActionEntry* a = find_action(table, action);
  if (!a || !a->read) return {};
  check_read_gates(c, group_id, action, table);
  return a->read(c);
}

Reply group_action(Ctx& c, Db& db, int64_t group_id, const std::string& action, const std::vector<ActionEntry>& table,
                   const std::any& input) {
  assert(!sqlite3_get_autocommit(db.getHandle()) && "actions run inside the caller's write transaction");
  const ActionEntry* a = find_action(table, action);
  GroupCtx g = open_group(c, db, group_id, a);
  if (!a) throw ApiError{404, "없는 동작입니다"};
  if (a->read) {
    // Only read_action_input gives such an action what it works on.
    assert(input.has_value());
    g.input = &input;
  }
  return ok_reply(a->fn(g));
}

}  // namespace lw
