// Placeholder until this area is built: its routes answer 404.
#include "stats/stats.hpp"
#include "http/api_error.hpp"

namespace lw {

Reply api_admin_stats(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }
Reply api_group_stats(Ctx&, Db&) { throw ApiError{404, "없는 주소입니다"}; }

}  // namespace lw
