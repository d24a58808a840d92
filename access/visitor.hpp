#pragma once
// What a browser learns about itself and the installation (/api/me), and the
// visitor's preferred way of showing the draw (/api/view).
#include "base/json.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"
#include "store/settings.hpp"

namespace lw {

// {"lan": ["http://<address>:<port>", ...], "public": public_url}; the LAN
// addresses are found afresh on each call.
Json urls(Ctx& c, const Settings& s);

Reply api_me(Ctx& c, Db& db);    // GET /api/me
Reply api_view(Ctx& c, Db& db);  // POST /api/view

}  // namespace lw
