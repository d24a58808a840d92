// Placeholder until this area is built: its routes answer 404.
#include "lists/lists.hpp"
#include "http/api_error.hpp"

namespace lw {

JsonObject act_upload(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_paste(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_import(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
Reply api_export(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply template_reply(std::string_view) { throw ApiError{404, "없는 주소입니다"}; }

}  // namespace lw
