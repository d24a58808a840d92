#pragma once
// Usage statistics.
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

Reply api_admin_stats(Ctx& c, Db& db);  // GET /api/admin/stats
Reply api_group_stats(Ctx& c, Db& db);  // GET /api/g/<id>/stats, params[0] = id

}  // namespace lw
