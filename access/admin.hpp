#pragma once
// Who is an administrator, who manages a group, and the PIN login.
#include <string>
#include <string_view>

#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"
#include "store/rows.hpp"

namespace lw {

// IP rule first ("admin_ips"), then the "lw_adm" session lookup. Never writes.
bool is_admin(Ctx& c, Db& db);
// Owner of the group (membership given), else an administrator.
bool can_manage(Ctx& c, Db& db, const MemberRow* membership);
// SHA-256 of "kq:" + pin, 64 lower-case hex digits.
std::string hash_pin(std::string_view pin);

Reply api_admin_login(Ctx& c, Db& db);  // POST /api/admin/login

}  // namespace lw
