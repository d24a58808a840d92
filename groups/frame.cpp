// Placeholder until this area is built: its routes answer 404.
#include "groups/frame.hpp"
#include "http/api_error.hpp"

namespace lw {

Reply group_action(Ctx&, Db&, int64_t, const std::string&, const std::vector<ActionEntry>&) { throw ApiError{403, "이 그룹의 구성원이 아닙니다"}; }

}  // namespace lw
