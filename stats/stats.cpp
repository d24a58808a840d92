// The two statistics endpoints: the gate, then the figures of figures.cpp
// after {"ok": true}.
#include "stats/stats.hpp"

#include <cstdint>
#include <string>

#include "access/admin.hpp"
#include "groups/groups.hpp"
#include "http/api_error.hpp"
#include "stats/figures.hpp"

namespace lw {

Reply api_admin_stats(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 볼 수 있습니다"};
  return ok_reply(admin_figures(db, c.moment.today));
}

Reply api_group_stats(Ctx& c, Db& db) {
  int64_t id = path_group_id(c);
  require_member(c, db, id);
  return ok_reply(group_figures(db, id, c.moment.today));
}

}  // namespace lw
