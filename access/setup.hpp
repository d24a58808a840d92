#pragma once
// What /api/me tells, the first-run setup and the administrator's settings.
#include "base/json.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

Json urls(Ctx& c, Db& db);
// Writes the administrator settings of the body; does not commit. Throws
// BadAddress (before writing anything) for an address piece that fails the
// character rule.
void save_admin(Ctx& c, Db& db, const Json& body);

struct BadAddress : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Reply api_me(Ctx& c, Db& db);               // GET /api/me
Reply api_admin_get(Ctx& c, Db& db);        // GET /api/admin
Reply api_setup(Ctx& c, Db& db);            // POST /api/setup
Reply api_admin_settings(Ctx& c, Db& db);   // POST /api/admin/settings
Reply api_admin_delgroup(Ctx& c, Db& db);   // POST /api/admin/delgroup
Reply api_view(Ctx& c, Db& db);             // POST /api/view

}  // namespace lw
