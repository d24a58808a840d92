#pragma once
// The administrator's copies of the database: download one now, list the
// automatic ones, and put the database back to one of them or to an
// uploaded file.
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

// GET /api/admin/backup: a consistent snapshot as application/vnd.sqlite3,
// "ladlewheel-YYYY-MM-DD.db".
Reply api_admin_backup(Ctx& c, Db& db);
// GET /api/admin/backups: the automatic copies, newest first, where they
// live, what is kept, and the last copy that failed.
Reply api_admin_backups(Ctx& c, Db& db);
// POST /api/admin/restore?name=NAME restores an automatic copy; with a
// database file as the body, the uploaded file. Runs its own connections:
// the file is checked before the write lock is taken.
Reply api_admin_restore(Ctx& c);
// The restore's right, from the request's head: throws the 403 refusal.
void require_restore_right(Ctx& c);

}  // namespace lw
