// The draw actions: spin, vote, confirm and rename.
//
// Each action runs inside the request's write transaction, which the wiring
// opens with BEGIN IMMEDIATE before the action is called. The checks below
// therefore see exactly the rows their writes are made against, and two
// simultaneous requests on one group are served one after the other: that is
// what keeps one open spin per group, kind and day, one visit per spin and
// one vote per visitor and spin.
#include "draw/spin.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "base/field_limits.hpp"
#include "base/ints.hpp"
#include "base/kinds.hpp"
#include "base/text.hpp"
#include "draw/draw.hpp"
#include "draw/pool.hpp"
#include "groups/groups.hpp"
#include "groups/list_edit.hpp"
#include "http/api_error.hpp"
#include "store/statement.hpp"
#include "store/tallies.hpp"

namespace lw {
namespace {

// The body's kind when it is one of the kind codes, else meal.
std::string kind_member(const Json& body) {
  const Json* v = body.get("kind");
  if (v && v->is_string() && !v->has_lone_surrogate() && is_kind(v->as_string())) return v->as_string();
  return "meal";
}

bool confirmed_today(Db& db, int64_t group_id, const std::string& kind, const std::string& today) {
  SQLite::Statement q = statement(db,
                                  "SELECT 1 FROM visits WHERE group_id = ? AND kind = ? AND d = ? "
                                  "AND spin_id IS NOT NULL LIMIT 1",
                                  group_id, kind, today);
  return q.executeStep();
}

// The group's spin with that id: its kind, name and status.
struct SpinRef {
  std::string kind, name, status;
};
std::optional<SpinRef> group_spin(Db& db, int64_t group_id, int64_t spin_id) {
  SQLite::Statement q =
      statement(db, "SELECT kind, name, status FROM spins WHERE id = ? AND group_id = ?", spin_id, group_id);
  if (!q.executeStep()) return std::nullopt;
  return SpinRef{q.getColumn("kind").getString(), q.getColumn("name").getString(), q.getColumn("status").getString()};
}

}  // namespace

JsonObject act_spin(GroupCtx& g) {
  std::string kind = kind_member(g.body());
  std::string category = trim_cut(body_text(g.body(), "category"), CATEGORY_MAX);

  if (confirmed_today(g.db, g.group.id, kind, g.today())) throw ApiError{400, "오늘은 이미 확정했습니다"};

  std::optional<SpinRow> current = todays_spin(g.db, g.group.id, kind, g.today());
  bool replaces_open = current && current->status == "open";
  if (replaces_open && !g.manager && vote_count(g.db, current->id).down < g.group.resp_threshold)
    throw ApiError{400, "다시 뽑으려면 싫어요가 " + std::to_string(g.group.resp_threshold) + "개 이상 필요합니다"};

  std::vector<std::string> names = pool(g.db, g.group, kind, category, g.today());
  if (names.empty()) {
    if (!category.empty())
      throw ApiError{400, "\u2018" + category + "\u2019 후보가 없습니다. 다른 카테고리를 고르세요"};
    throw ApiError{400, "뽑을 식당이 없습니다. 식당을 먼저 등록하세요"};
  }
  // The name just rejected stays in the pool and may come up again. The
  // pick comes from the server's random source, the strong one, so no
  // member can foresee it.
  const std::string& picked = names[g.c.server.env.random->below(names.size())];

  if (replaces_open) {
    run(g.db, "UPDATE spins SET status = 'rejected' WHERE id = ?", current->id);
  }
  run(g.db,
      "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid, category) "
      "VALUES (?, ?, ?, ?, ?, 'open', ?, ?)",
      g.group.id, kind, picked, g.today(), g.now(), g.c.uid(), category);
  tally_spin(g.db, g.group.id, g.today());
  return {};
}

JsonObject act_vote(GroupCtx& g) {
  int64_t spin_id = read_int_member(g.body(), "spin_id", 0);
  int64_t vote = read_int_member(g.body(), "vote", 0);

  // Any open spin of the group may be voted on, also one left from an earlier day.
  std::optional<SpinRef> spin = group_spin(g.db, g.group.id, spin_id);
  if (!spin || spin->status != "open" || (vote != 1 && vote != -1)) throw ApiError{400, "투표할 수 없는 상태입니다"};

  SQLite::Statement seen = statement(g.db, "SELECT 1 FROM votes WHERE spin_id = ? AND uid = ?", spin_id, g.c.uid());
  if (seen.executeStep()) throw ApiError{400, "이미 투표했습니다"};

  run(g.db, "INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, ?)", spin_id, g.c.uid(), vote);
  return {};
}

JsonObject act_confirm(GroupCtx& g) {
  int64_t spin_id = read_int_member(g.body(), "spin_id", 0);

  std::optional<SpinRef> spin = group_spin(g.db, g.group.id, spin_id);
  if (!spin || spin->status != "open") throw ApiError{400, "확정할 수 없는 상태입니다"};
  VoteCount n = vote_count(g.db, spin_id);
  if (n.up <= n.down) throw ApiError{400, "좋아요가 싫어요보다 많아야 확정할 수 있습니다"};
  // The group may ask for more than a majority: so many likes, managers too.
  if (n.up < g.group.confirm_min_likes)
    throw ApiError{400, "좋아요가 " + std::to_string(g.group.confirm_min_likes) +
                            "개 이상이어야 확정할 수 있습니다 (지금 " + std::to_string(n.up) + "개)"};

  run(g.db, "UPDATE spins SET status = 'confirmed' WHERE id = ?", spin_id);
  // The visit is dated today, also for a spin left open from an earlier day.
  run(g.db, "INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (?, ?, ?, ?, ?)", g.group.id, spin->kind,
      spin->name, g.today(), spin_id);
  tally_confirm(g.db, g.group.id, spin->name, g.today());
  return {};
}

JsonObject act_rename(GroupCtx& g) {
  int64_t visit_id = read_int_member(g.body(), "visit_id", 0);
  std::string name = trim(body_text(g.body(), "name"));

  SQLite::Statement q =
      statement(g.db, "SELECT kind, name, spin_id FROM visits WHERE id = ? AND group_id = ?", visit_id, g.group.id);
  bool renamable = q.executeStep() && q.getColumn("name").getString() == NEW_NAME && !q.getColumn("spin_id").isNull();
  if (!renamable)
    throw ApiError{400, "\"" + std::string(NEW_NAME) + "\"로 확정한 기록만 실제 이름으로 바꿀 수 있습니다"};
  std::string kind = q.getColumn("kind").getString();

  size_t len = cp_len(name);
  if (len < 1 || len > PLACE_NAME_MAX || name == NEW_NAME) throw ApiError{400, "식당 이름은 1~30자로 입력하세요"};

  // The place found joins the list (or comes back, or gets its blank category
  // filled); renaming needs only membership, not the editor right.
  add_rests(g.db, g.group.id, {ListItem{name, kind, body_text(g.body(), "category"), std::string()}}, kind);

  run(g.db, "UPDATE visits SET name = ?, changed_from = ? WHERE id = ?", name, NEW_NAME, visit_id);
  tally_rename(g.db, std::string(NEW_NAME), name);
  return {};
}

}  // namespace lw
