// The group state snapshot: everything the web client draws for one kind,
// in one read-only request.
//
// Each table is read once: one scan of the group's active places and one of
// its visits feed the pool, the category counts, the list with its visit
// counts, the history and today's confirmation, which are then worked out
// here. Every statement a request prepares costs more than the rows it
// returns, so fewer, plainer statements are what makes the snapshot cheap.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "access/admin.hpp"
#include "base/kinds.hpp"
#include "draw/draw.hpp"
#include "draw/pool.hpp"
#include "groups/attendance.hpp"
#include "groups/closed_days.hpp"
#include "groups/groups.hpp"

namespace lw {
namespace {

// The group's active places with their closed days, in ascending id order.
std::vector<PlaceRow> read_places(Db& db, int64_t group_id) {
  SQLite::Statement q(db, std::string("SELECT id, name, kind, category, memo, ") + CLOSED_DAYS_COLUMN +
                              " FROM restaurants r WHERE group_id = ? AND active = 1 ORDER BY id");
  q.bind(1, group_id);
  std::vector<PlaceRow> out;
  while (q.executeStep())
    out.push_back(PlaceRow{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                           q.getColumn(3).getString(), q.getColumn(4).getString(), closed_days_column(q.getColumn(5))});
  return out;
}

// Every visit of the group, newest (highest id) first.
std::vector<VisitRow> read_visits(Db& db, int64_t group_id) {
  SQLite::Statement q(db,
                      "SELECT id, kind, name, d, spin_id, changed_from FROM visits "
                      "WHERE group_id = ? ORDER BY id DESC");
  q.bind(1, group_id);
  std::vector<VisitRow> out;
  while (q.executeStep()) {
    VisitRow v;
    v.id = q.getColumn(0).getInt64();
    v.kind = q.getColumn(1).getString();
    v.name = q.getColumn(2).getString();
    v.d = q.getColumn(3).getString();
    if (!q.getColumn(4).isNull()) v.spin_id = q.getColumn(4).getInt64();
    if (!q.getColumn(5).isNull()) v.changed_from = q.getColumn(5).getString();
    out.push_back(std::move(v));
  }
  return out;
}

Json nullable(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }
Json nullable(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Today's confirmation of the kind: the newest visit of today that came from
// a spin, with all its columns; null when there is none.
Json todays_confirmation(const std::vector<VisitRow>& visits, int64_t group_id, const std::string& kind,
                         const std::string& today) {
  for (const VisitRow& v : visits)  // newest first
    if (v.kind == kind && v.d == today && v.spin_id)
      return JsonObject{{"id", v.id},
                        {"group_id", group_id},
                        {"kind", v.kind},
                        {"name", v.name},
                        {"d", v.d},
                        {"spin_id", *v.spin_id},
                        {"changed_from", nullable(v.changed_from)}};
  return nullptr;
}

// Every active entry of both kinds, NEW_NAME included, with the number of
// the group's visits of its name and kind, ordered by kind, category and
// name in byte order (the order SQLite's default collation gives).
JsonArray list_entries(const std::vector<PlaceRow>& places, const std::vector<VisitRow>& visits) {
  std::map<std::pair<std::string_view, std::string_view>, int64_t> counts;
  for (const VisitRow& v : visits) ++counts[{v.kind, v.name}];
  std::vector<const PlaceRow*> sorted;
  sorted.reserve(places.size());
  for (const PlaceRow& p : places) sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(), [](const PlaceRow* a, const PlaceRow* b) {
    return std::tie(a->kind, a->category, a->name) < std::tie(b->kind, b->category, b->name);
  });
  JsonArray out;
  out.reserve(sorted.size());
  for (const PlaceRow* p : sorted) {
    auto n = counts.find({p->kind, p->name});
    out.push_back(JsonObject{{"id", p->id},
                             {"name", p->name},
                             {"kind", p->kind},
                             {"category", p->category},
                             {"memo", p->memo},
                             {"cnt", n == counts.end() ? int64_t{0} : n->second},
                             {"closed", closed_json(p->closed)}});
  }
  return out;
}

// Entries per non-empty category of the kind, by category in byte order.
JsonArray category_counts(const std::vector<PlaceRow>& places, const std::string& kind) {
  std::map<std::string_view, int64_t> counts;
  for (const PlaceRow& p : places)
    if (p.kind == kind && !p.category.empty()) ++counts[p.category];
  JsonArray out;
  for (const auto& [name, n] : counts) out.push_back(JsonObject{{"name", std::string(name)}, {"count", n}});
  return out;
}

// The 30 newest visits of every kind.
JsonArray history(const std::vector<VisitRow>& visits) {
  JsonArray out;
  for (size_t i = 0; i < visits.size() && i < 30; ++i) {
    const VisitRow& v = visits[i];
    out.push_back(JsonObject{{"id", v.id},
                             {"kind", v.kind},
                             {"name", v.name},
                             {"d", v.d},
                             {"changed_from", nullable(v.changed_from)},
                             {"spin_id", nullable(v.spin_id)}});
  }
  return out;
}

}  // namespace

Reply api_state(Ctx& c, Db& db) {
  int64_t group_id = path_group_id(c);
  GroupRoster roster = require_member_roster(c, db, group_id);
  const GroupRow& group = roster.group;
  const MemberRow& membership = roster.members[roster.visitor];
  bool manage = can_manage(c, db, &membership);

  std::string kind = c.query.get("kind");
  if (!is_kind(kind)) kind = "meal";
  std::string category = c.query.get("category");  // exactly as received
  const std::string& today = c.moment.today;

  const std::vector<PlaceRow> places = read_places(db, group.id);
  const std::vector<VisitRow> visits = read_visits(db, group.id);

  JsonArray names;
  for (std::string& n : pool_of(group, kind, category, today, places, visits)) names.emplace_back(std::move(n));

  std::optional<SpinRow> spin = todays_spin(db, group.id, kind, today);
  Json summary = spin_info(db, spin, c.uid());
  // The current draw is always shown, also when it has left the pool (a
  // confirmed place is visited this week, a category filter differs).
  if (spin && std::find(names.begin(), names.end(), Json(spin->name)) == names.end()) names.emplace_back(spin->name);

  Json confirmed = todays_confirmation(visits, group.id, kind, today);
  bool can_respin = spin && spin->status == "open" && (summary.get("down")->as_int() >= group.resp_threshold || manage);
  bool can_spin = confirmed.is_null() && (!spin || can_respin);

  JsonArray presets;
  for (std::string_view p : PRESET_CATS) presets.emplace_back(p);

  JsonArray members;
  members.reserve(roster.members.size());
  for (const MemberRow& m : roster.members) members.push_back(JsonObject{{"nick", m.nick}, {"role", m.role}});

  return ok_reply(JsonObject{
      {"group", JsonObject{{"id", group.id},
                           {"name", group.name},
                           {"code", group.code},
                           {"include_new", group.include_new},
                           {"exclude_week", group.exclude_week},
                           {"resp_threshold", group.resp_threshold},
                           {"member_edit", group.member_edit},
                           {"recent_days", group.recent_days},
                           {"lunch_at", group.lunch_at},
                           {"confirm_min_likes", group.confirm_min_likes}}},
      {"role", membership.role},
      {"manage", manage},
      {"can_edit", manage || group.member_edit != 0},
      {"kind", kind},
      {"category", category},
      {"cats", category_counts(places, kind)},
      {"presets", std::move(presets)},
      {"names", std::move(names)},
      {"spin", std::move(summary)},
      {"confirmed", std::move(confirmed)},
      {"can_respin", can_respin},
      {"rests", list_entries(places, visits)},
      {"hist", history(visits)},
      {"members", std::move(members)},
      {"now", c.moment.now},
      {"can_spin", can_spin},
      {"attend", attendance_info(db, group.id, today, c.uid())},
  });
}

}  // namespace lw
