// Placeholder until this area is built: its routes answer 404.
#include "groups/list_edit.hpp"
#include "http/api_error.hpp"

namespace lw {

Merged add_rests(Db&, int64_t, const std::vector<ListItem>&, std::string_view) { return {}; }
JsonObject act_add(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_edit(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }
JsonObject act_del(GroupCtx&) { throw ApiError{404, "없는 동작입니다"}; }

}  // namespace lw
