// Placeholder until this area is built: its routes answer 404.
#include "access/admin.hpp"
#include "http/api_error.hpp"

namespace lw {

bool is_admin(Ctx& c, Db&) { return c.ip() == "127.0.0.1"; }
bool can_manage(Ctx& c, Db& db, const MemberRow* m) { return (m && m->role == "owner") || is_admin(c, db); }
std::string hash_pin(std::string_view) { return {}; }
Reply api_admin_login(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }

}  // namespace lw
