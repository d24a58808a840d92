#include "groups/frame.hpp"

#include <sqlite3.h>

#include <cassert>

#include "access/admin.hpp"
#include "groups/groups.hpp"
#include "http/api_error.hpp"

namespace lw {

Reply group_action(Ctx& c, Db& db, int64_t group_id, const std::string& action,
                   const std::vector<ActionEntry>& table) {
  assert(!sqlite3_get_autocommit(db.getHandle()) && "actions run inside the caller's write transaction");
  // Membership comes before everything, also before an unknown action name.
  auto [group, membership] = require_member(c, db, group_id);
  GroupCtx g{c, db, std::move(group), std::move(membership)};
  g.manager = can_manage(c, db, &g.member);
  g.editor = g.manager || g.group.member_edit != 0;

  for (const ActionEntry& a : table) {
    if (a.name != action) continue;
    if (a.gate == Gate::Editor && !g.editor) throw ApiError{403, "이 그룹은 방장만 식당을 바꿀 수 있습니다"};
    return ok_reply(a.fn(g));
  }
  throw ApiError{404, "없는 동작입니다"};
}

}  // namespace lw
