// The group state snapshot: everything the web client draws for one kind,
// in one read-only request.
//
// It reads what it shows, so its cost stays flat as the history grows: the
// group's active places with their visit counts (counted in the index), the
// visits of the days around today (the week exclusion and today's
// confirmation) and the newest visits of the history; no statement reads the
// whole history. Every statement a request prepares costs more than the few
// rows it returns, so there are few of them.
#include <algorithm>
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
#include "groups/member_key.hpp"

namespace lw {
namespace {

constexpr int HISTORY = 30;  // visits the history shows

// Visits per name of one kind, ordered by kind and name.
struct PlaceCount {
  std::string kind, name;
  int64_t n = 0;
};

// The number of the group's visits per kind and name (on any day), counted
// in the visits_by_place index without reading the visits themselves: one
// row per place ever visited, however long the history.
std::vector<PlaceCount> visit_counts(Db& db, int64_t group_id) {
  SQLite::Statement q(db,
                      "SELECT kind, name, COUNT(*) FROM visits WHERE group_id = ? "
                      "GROUP BY kind, name ORDER BY kind, name");
  q.bind(1, group_id);
  std::vector<PlaceCount> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getInt64()});
  return out;
}

int64_t count_of(const std::vector<PlaceCount>& counts, const PlaceRow& p) {
  auto it = std::lower_bound(counts.begin(), counts.end(), p, [](const PlaceCount& c, const PlaceRow& x) {
    return std::tie(c.kind, c.name) < std::tie(x.kind, x.name);
  });
  return it != counts.end() && it->kind == p.kind && it->name == p.name ? it->n : 0;
}

// The group's active places with their closed days, in ascending id order.
std::vector<PlaceRow> read_places(Db& db, int64_t group_id) {
  const std::map<int64_t, WeekdaySet> closed = group_closed_days(db, group_id);
  SQLite::Statement q(db,
                      "SELECT id, name, kind, category, memo FROM restaurants "
                      "WHERE group_id = ? AND active = 1 ORDER BY id");
  q.bind(1, group_id);
  std::vector<PlaceRow> out;
  while (q.executeStep())
    out.push_back(PlaceRow{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                           q.getColumn(3).getString(), q.getColumn(4).getString()});
  for (PlaceRow& p : out)
    if (auto c = closed.find(p.id); c != closed.end()) p.closed = c->second;
  return out;
}

VisitRow visit_row(SQLite::Statement& q) {
  VisitRow v;
  v.id = q.getColumn(0).getInt64();
  v.kind = q.getColumn(1).getString();
  v.name = q.getColumn(2).getString();
  v.d = q.getColumn(3).getString();
  if (!q.getColumn(4).isNull()) v.spin_id = q.getColumn(4).getInt64();
  if (!q.getColumn(5).isNull()) v.changed_from = q.getColumn(5).getString();
  return v;
}

// The history: the group's newest visits (highest ids) of every kind,
// newest first, at most `most` of them; the rest of a long history is not
// read.
std::vector<VisitRow> newest_visits(Db& db, int64_t group_id, int most) {
  SQLite::Statement q(db,
                      "SELECT id, kind, name, d, spin_id, changed_from FROM visits "
                      "WHERE group_id = ? ORDER BY id DESC LIMIT ?");
  q.bind(1, group_id);
  q.bind(2, most);
  std::vector<VisitRow> out;
  while (q.executeStep()) out.push_back(visit_row(q));
  return out;
}

// The visits of the kind on the days the pool's rules look at (today among
// them), newest first: the pool's and today's confirmation's rows, found by
// the visits_by_group index.
std::vector<VisitRow> visits_near(Db& db, const GroupRow& group, const std::string& kind, const std::string& today) {
  const DayRange days = pool_visit_days(group, today);
  SQLite::Statement q(db,
                      "SELECT id, kind, name, d, spin_id, changed_from FROM visits "
                      "WHERE group_id = ? AND kind = ? AND d >= ? AND d < ? ORDER BY id DESC");
  q.bind(1, group.id);
  q.bind(2, kind);
  q.bind(3, days.from);
  q.bind(4, days.until);
  std::vector<VisitRow> out;
  while (q.executeStep()) out.push_back(visit_row(q));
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
JsonArray list_entries(const std::vector<PlaceRow>& places, const std::vector<PlaceCount>& counts) {
  std::vector<size_t> sorted(places.size());
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
    const PlaceRow &x = places[a], &y = places[b];
    return std::tie(x.kind, x.category, x.name) < std::tie(y.kind, y.category, y.name);
  });
  JsonArray out;
  out.reserve(sorted.size());
  for (size_t i : sorted) {
    const PlaceRow& p = places[i];
    out.push_back(JsonObject{{"id", p.id},
                             {"name", p.name},
                             {"kind", p.kind},
                             {"category", p.category},
                             {"memo", p.memo},
                             {"cnt", count_of(counts, p)},
                             {"closed", closed_json(p.closed)}});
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

JsonArray history(const std::vector<VisitRow>& visits) {
  JsonArray out;
  for (const VisitRow& v : visits) {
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
  const std::vector<VisitRow> near = visits_near(db, group, kind, today);

  JsonArray names;
  for (std::string& n : pool_of(group, kind, category, today, places, near)) names.emplace_back(std::move(n));

  std::optional<SpinRow> spin = todays_spin(db, group.id, kind, today);
  Json summary = spin_info(db, spin, c.uid());
  // The current draw is always shown, also when it has left the pool (a
  // confirmed place is visited this week, a category filter differs).
  if (spin && std::find(names.begin(), names.end(), Json(spin->name)) == names.end()) names.emplace_back(spin->name);

  // What today's draw was drawn from: the pool of its own category, whatever
  // filter the screen asks about, so that what the page says of the draw
  // (how many it was drawn from, the names around it) holds.
  Json draw_names;
  if (spin) {
    JsonArray from;
    for (std::string& n : pool_of(group, kind, spin->category, today, places, near)) from.emplace_back(std::move(n));
    if (std::find(from.begin(), from.end(), Json(spin->name)) == from.end()) from.emplace_back(spin->name);
    draw_names = std::move(from);
  }

  Json confirmed = todays_confirmation(near, group.id, kind, today);
  bool can_respin = spin && spin->status == "open" && (summary.get("down")->as_int() >= group.resp_threshold || manage);
  bool can_spin = confirmed.is_null() && (!spin || can_respin);

  JsonArray presets;
  for (std::string_view p : PRESET_CATS) presets.emplace_back(p);

  JsonArray members;
  members.reserve(roster.members.size());
  JsonArray member_keys;
  member_keys.reserve(roster.members.size());
  for (const MemberRow& m : roster.members) {
    members.push_back(JsonObject{{"nick", m.nick}, {"role", m.role}});
    member_keys.emplace_back(member_key(group.id, m.uid));
  }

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
      {"rests", list_entries(places, visit_counts(db, group.id))},
      {"hist", history(newest_visits(db, group.id, HISTORY))},
      {"members", std::move(members)},
      {"now", c.moment.now},
      {"can_spin", can_spin},
      // Additions after the snapshot's own members: the visitor's member key
      // and every member's, in the order of members (the page marks "나" and
      // names a member to remove or hand the role to), and the names today's
      // draw was drawn from (null when there is no draw today).
      {"me", member_key(group.id, membership.uid)},
      {"member_keys", std::move(member_keys)},
      {"draw_names", std::move(draw_names)},
      {"attend", attendance_info(db, group.id, today, c.uid())},
  });
}

}  // namespace lw
