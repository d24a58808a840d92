// The group state snapshot: everything the web client draws for one kind,
// in one read-only request.
#include <algorithm>
#include <string>
#include <vector>

#include "access/admin.hpp"
#include "base/kinds.hpp"
#include "draw/draw.hpp"
#include "draw/pool.hpp"
#include "groups/groups.hpp"

namespace lw {
namespace {

Json nullable_text(const SQLite::Column& col) {
  if (col.isNull()) return nullptr;
  return col.getString();
}

Json nullable_int(const SQLite::Column& col) {
  if (col.isNull()) return nullptr;
  return col.getInt64();
}

// Today's confirmation of the group and kind: the newest visit of today that
// came from a spin, with all its columns; null when there is none.
Json todays_confirmation(Db& db, int64_t group_id, const std::string& kind,
                         const std::string& today) {
  SQLite::Statement q(db,
                      "SELECT id, group_id, kind, name, d, spin_id, changed_from FROM visits "
                      "WHERE group_id = ? AND kind = ? AND d = ? AND spin_id IS NOT NULL "
                      "ORDER BY id DESC LIMIT 1");
  q.bind(1, group_id);
  q.bind(2, kind);
  q.bind(3, today);
  if (!q.executeStep()) return nullptr;
  return JsonObject{{"id", q.getColumn("id").getInt64()},
                    {"group_id", q.getColumn("group_id").getInt64()},
                    {"kind", q.getColumn("kind").getString()},
                    {"name", q.getColumn("name").getString()},
                    {"d", q.getColumn("d").getString()},
                    {"spin_id", nullable_int(q.getColumn("spin_id"))},
                    {"changed_from", nullable_text(q.getColumn("changed_from"))}};
}

// Every active entry of both kinds, NEW_NAME included, with its visit count,
// ordered by kind, category and name (byte order, the default collation).
JsonArray list_entries(Db& db, int64_t group_id) {
  // The visits are counted once per name and kind and then joined, so the
  // reply costs list plus history, not list times history.
  SQLite::Statement q(db,
                      "SELECT r.id, r.name, r.kind, r.category, r.memo, COALESCE(v.n, 0) AS cnt "
                      "FROM restaurants r LEFT JOIN "
                      "(SELECT name, kind, COUNT(*) AS n FROM visits WHERE group_id = ? GROUP BY name, kind) v "
                      "ON v.name = r.name AND v.kind = r.kind "
                      "WHERE r.group_id = ? AND r.active = 1 "
                      "ORDER BY r.kind, r.category, r.name");
  q.bind(1, group_id);
  q.bind(2, group_id);
  JsonArray out;
  while (q.executeStep())
    out.push_back(JsonObject{{"id", q.getColumn("id").getInt64()},
                             {"name", q.getColumn("name").getString()},
                             {"kind", q.getColumn("kind").getString()},
                             {"category", q.getColumn("category").getString()},
                             {"memo", q.getColumn("memo").getString()},
                             {"cnt", q.getColumn("cnt").getInt64()}});
  return out;
}

JsonArray category_counts(Db& db, int64_t group_id, const std::string& kind) {
  SQLite::Statement q(db,
                      "SELECT category, COUNT(*) AS n FROM restaurants "
                      "WHERE group_id = ? AND active = 1 AND kind = ? AND category <> '' "
                      "GROUP BY category ORDER BY category");
  q.bind(1, group_id);
  q.bind(2, kind);
  JsonArray out;
  while (q.executeStep())
    out.push_back(JsonObject{{"name", q.getColumn("category").getString()},
                             {"count", q.getColumn("n").getInt64()}});
  return out;
}

JsonArray history(Db& db, int64_t group_id) {
  SQLite::Statement q(db,
                      "SELECT id, kind, name, d, changed_from, spin_id FROM visits "
                      "WHERE group_id = ? ORDER BY id DESC LIMIT 30");
  q.bind(1, group_id);
  JsonArray out;
  while (q.executeStep())
    out.push_back(JsonObject{{"id", q.getColumn("id").getInt64()},
                             {"kind", q.getColumn("kind").getString()},
                             {"name", q.getColumn("name").getString()},
                             {"d", q.getColumn("d").getString()},
                             {"changed_from", nullable_text(q.getColumn("changed_from"))},
                             {"spin_id", nullable_int(q.getColumn("spin_id"))}});
  return out;
}

JsonArray member_list(Db& db, int64_t group_id) {
  SQLite::Statement q(db,
                      "SELECT nick, role FROM members WHERE group_id = ? ORDER BY joined, rowid");
  q.bind(1, group_id);
  JsonArray out;
  while (q.executeStep())
    out.push_back(JsonObject{{"nick", q.getColumn("nick").getString()},
                             {"role", q.getColumn("role").getString()}});
  return out;
}

}  // namespace

Reply api_state(Ctx& c, Db& db) {
  int64_t group_id = path_group_id(c);
  auto [group, membership] = require_member(c, db, group_id);
  bool manage = can_manage(c, db, &membership);

  std::string kind = c.query.get("kind");
  if (!is_kind(kind)) kind = "meal";
  std::string category = c.query.get("category");  // exactly as received
  const std::string& today = c.moment.today;

  JsonArray names;
  for (std::string& n : pool(db, group, kind, category, today)) names.emplace_back(std::move(n));

  std::optional<SpinRow> spin = todays_spin(db, group.id, kind, today);
  Json summary = spin_info(db, spin, c.uid());
  // The current draw is always shown, also when it has left the pool (a
  // confirmed place is visited this week, a category filter differs).
  if (spin && std::find(names.begin(), names.end(), Json(spin->name)) == names.end())
    names.emplace_back(spin->name);

  Json confirmed = todays_confirmation(db, group.id, kind, today);
  bool can_respin = spin && spin->status == "open" &&
                    (summary.get("down")->as_int() >= group.resp_threshold || manage);
  bool can_spin = confirmed.is_null() && (!spin || can_respin);

  JsonArray presets;
  for (std::string_view p : PRESET_CATS) presets.emplace_back(p);

  return ok_reply(JsonObject{
      {"group", JsonObject{{"id", group.id},
                           {"name", group.name},
                           {"code", group.code},
                           {"include_new", group.include_new},
                           {"exclude_week", group.exclude_week},
                           {"resp_threshold", group.resp_threshold},
                           {"member_edit", group.member_edit}}},
      {"role", membership.role},
      {"manage", manage},
      {"can_edit", manage || group.member_edit != 0},
      {"kind", kind},
      {"category", category},
      {"cats", category_counts(db, group.id, kind)},
      {"presets", std::move(presets)},
      {"names", std::move(names)},
      {"spin", std::move(summary)},
      {"confirmed", std::move(confirmed)},
      {"can_respin", can_respin},
      {"rests", list_entries(db, group.id)},
      {"hist", history(db, group.id)},
      {"members", member_list(db, group.id)},
      {"now", c.moment.now},
      {"can_spin", can_spin},
  });
}

}  // namespace lw
