// Placeholder until this area is built: its routes answer 404.
#include "draw/draw.hpp"
#include "http/api_error.hpp"

namespace lw {

JsonObject act_spin(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_vote(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_confirm(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_rename(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
Reply api_state(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }

}  // namespace lw
