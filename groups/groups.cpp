// Placeholder until this area is built: its routes answer 404.
#include "groups/groups.hpp"
#include "http/api_error.hpp"

namespace lw {

std::string new_code(Db&) { return "AAAAAA"; }
void ensure_new_rows(Db&, int64_t) {}
Membership member(Ctx&, Db&, int64_t) { return {}; }
std::pair<GroupRow, MemberRow> require_member(Ctx&, Db&, int64_t) { throw ApiError{403, "이 그룹의 구성원이 아닙니다"}; }
Reply api_group_create(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_join(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
JsonObject act_settings(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_leave(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }

}  // namespace lw
