// Placeholder until this area is built: its routes answer 404.
#include "access/setup.hpp"
#include "http/api_error.hpp"

namespace lw {

Json urls(Ctx&, Db&) { return JsonObject{}; }
void save_admin(Ctx&, Db&, const Json&) {}
Reply api_me(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_admin_get(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_setup(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_admin_settings(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_admin_delgroup(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_view(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }

}  // namespace lw
