#pragma once
// The first-run setup, the administrator's settings and group deletion.
#include "base/json.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

// Writes the administrator settings of the body; does not commit. Throws
// BadAddress (before writing anything) for an address piece that fails the
// character rule. A PIN saved ends every PIN session but keep_session (the
// saver's own token, or ""): whoever learnt the old PIN is out.
void save_admin(Db& db, const Json& body, const std::string& keep_session);

struct BadAddress : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Reply api_admin_get(Ctx& c, Db& db);       // GET /api/admin
Reply api_setup(Ctx& c, Db& db);           // POST /api/setup
Reply api_admin_settings(Ctx& c, Db& db);  // POST /api/admin/settings
Reply api_admin_delgroup(Ctx& c, Db& db);  // POST /api/admin/delgroup
// POST /api/admin/logout_all: ends every PIN session, this browser's too (its
// cookie is dropped). Administrators only; the administrator addresses keep
// their right.
Reply api_admin_logout_all(Ctx& c, Db& db);

}  // namespace lw
