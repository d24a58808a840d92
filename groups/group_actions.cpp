// The group's own actions: its settings and leaving it.
#include "groups/group_actions.hpp"

#include <algorithm>

#include "base/field_limits.hpp"
#include "base/ints.hpp"
#include "base/text.hpp"
#include "groups/groups.hpp"
#include "http/api_error.hpp"
#include "store/statement.hpp"

namespace lw {

// Saves the whole settings form at once: a flag missing from the body is
// switched off, a missing threshold goes back to 3, and a name that is not
// a non-empty text keeps the current one.
JsonObject act_settings(GroupCtx& g) {
  if (!g.manager) throw ApiError{403, "방장만 바꿀 수 있습니다"};
  const Json& b = g.body();
  auto flag = [&](std::string_view key) -> int64_t {
    const Json* v = b.get(key);
    return v && v->is_set() ? 1 : 0;
  };
  int64_t include_new = flag("include_new");
  int64_t exclude_week = flag("exclude_week");
  int64_t member_edit = flag("member_edit");
  // Reading fails (and so the request, before any write) for a value that
  // is no integer.
  int64_t threshold = std::clamp<int64_t>(read_int_member(b, "resp_threshold", 3), 1, 20);
  // Only a non-empty text renames (a number or any other value keeps the
  // current name). The choice is made on the untrimmed text: a name of
  // blanks is taken and trims to empty text.
  const Json* given = b.get("name");
  bool renamed = given && given->is_string() && !given->as_string().empty();
  std::string name = trim_cut(renamed ? given->as_string() : g.group.name, GROUP_NAME_MAX);

  run(g.db,
      "UPDATE groups SET include_new = ?, exclude_week = ?, resp_threshold = ?, "
      "member_edit = ?, name = ? WHERE id = ?",
      include_new, exclude_week, threshold, member_edit, name, g.group.id);
  return {};
}

// Anybody may leave, the owner too; the group, its list and its history stay.
JsonObject act_leave(GroupCtx& g) {
  run(g.db, "DELETE FROM members WHERE group_id = ? AND uid = ?", g.group.id, g.member.uid);
  return {};
}

}  // namespace lw
