#pragma once
// Who is an administrator, who manages a group, and the PIN login.
#include <string>
#include <string_view>

#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace lw {

// True when the request's Host names this server (or it has none): what the
// rights by address (the administrator addresses, the installing PC's first
// setup) ask of a request besides its address.
bool sent_to_this_server(Ctx& c, const Settings& s);

// For the routes that cost or reveal something: throws ApiError 403
// FOREIGN_HOST_MESSAGE unless the request's Host names this server (or it
// has none), whoever asks. A page under a rebound name gets nothing there,
// neither with the installing PC's address nor with a PIN session.
void require_own_host(Ctx& c, Db& db);
inline constexpr std::string_view FOREIGN_HOST_MESSAGE =
    "이 주소로는 관리와 내려받기를 할 수 없습니다. 이 PC의 주소로 접속하거나, 이 주소를 설정의 공개 주소로 넣으세요";

// True for a request from this PC's loopback address that carries Forwarded,
// X-Forwarded-For or X-Real-IP: a proxy on this PC relaying someone else,
// who must not inherit the installing PC's rights by address.
bool relayed_by_proxy(const Ctx& c);

// The address rule first ("admin_ips", for a request sent to a name of this
// server), then the "lw_adm" session lookup. Never writes. The second form
// takes settings the caller has already read.
bool is_admin(Ctx& c, Db& db);
bool is_admin(Ctx& c, Db& db, const Settings& s);
// Owner of the group (membership given), else an administrator.
bool can_manage(Ctx& c, Db& db, const MemberRow* membership);
// SHA-256 of "kq:" + pin, 64 lower-case hex digits.
std::string hash_pin(std::string_view pin);

// POST /api/admin/login. A wrong PIN is answered after its failure has been
// recorded: the refusal is a kept error (http/api_error.hpp), so the request
// still commits.
Reply api_admin_login(Ctx& c, Db& db);

// POST /api/admin/logout. Ends the PIN session the request's "lw_adm" cookie
// names: its row is deleted, so the token is worthless wherever a copy of it
// sits, and the reply drops the cookie. Anyone may call it; without a session
// it only drops the cookie. An administrator by address stays one.
Reply api_admin_logout(Ctx& c, Db& db);

}  // namespace lw
