#pragma once
// POST /api/admin/restore_group, body {"name": <copy name>, "group_id": <id>}:
// one deleted group back from a copy, every other group as it is now.
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

// Administrators only. Refused in Korean when the copy is no copy of
// backups/, the group still exists, the copy does not hold it, or its code
// or ids have been taken since. Replies {"ok": true, "group_id", "name"}.
Reply api_admin_restore_group(Ctx& c, Db& db);

}  // namespace lw
