// The two statistics endpoints: the gate, then the figures of figures.cpp
// after {"ok": true}.
#include "stats/stats.hpp"

#include <charconv>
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
  // The route guarantees digits; an id too large for any group is simply a
  // group that does not exist, which the membership gate answers.
  const std::string& text = c.params.at(0);
  int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size())
    throw ApiError{403, "이 그룹의 구성원이 아닙니다"};
  require_member(c, db, id);
  return ok_reply(group_figures(db, id, c.moment.today));
}

}  // namespace lw
