// The group state snapshot: everything the web client draws for one kind,
// in one read-only request.
//
// It reads what it shows, so its cost stays flat as the history grows: the
// group's active places with their visit counts (counted in the index), the
// visits of the days around today (the week exclusion and today's
// confirmation) and the newest visits of the history; no statement reads the
// whole history. Every statement a request prepares costs more than the few
// rows it returns, so there are few of them.
#include "draw/state.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "access/admin.hpp"
#include "base/json_out.hpp"
#include "base/kinds.hpp"
#include "draw/draw.hpp"
#include "draw/pool.hpp"
#include "groups/attendance.hpp"
#include "groups/closed_days.hpp"
#include "groups/groups.hpp"
#include "groups/member_key.hpp"
#include "store/statement.hpp"

namespace lw {
namespace {

constexpr int HISTORY = 30;  // visits the history shows

// Lists up to this long have each place's visits counted by a lookup in
// the visits_by_place index, in the statement that reads the list: that
// steps only over the place's own entries. A longer list has the group's
// visits counted once, grouped by place, which takes fewer lookups than it
// has places (bench/scale.py, rows state-3y and places-3000).
constexpr int LOOKUP_UP_TO = 300;

// Visits per kind and name, ordered by kind and name.
struct PlaceCount {
  std::string kind, name;
  int64_t n = 0;
};

std::vector<PlaceCount> grouped_visit_counts(Db& db, int64_t group_id) {
  SQLite::Statement q = statement(db,
                                  "SELECT kind, name, COUNT(*) FROM visits WHERE group_id = ? "
                                  "GROUP BY kind, name ORDER BY kind, name",
                                  group_id);
  std::vector<PlaceCount> out;
  while (q.executeStep())
    out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getInt64()});
  return out;
}

int64_t count_of(const std::vector<PlaceCount>& counts, const PlaceRow& p) {
  auto it = std::lower_bound(counts.begin(), counts.end(), p, [](const PlaceCount& c, const PlaceRow& x) {
    return std::tie(c.kind, c.name) < std::tie(x.kind, x.name);
  });
  return it != counts.end() && it->kind == p.kind && it->name == p.name ? it->n : 0;
}

PlaceRow place_row(SQLite::Statement& q) {
  return PlaceRow{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                  q.getColumn(3).getString(), q.getColumn(4).getString()};
}

// The group's active places with their closed days, in ascending id order,
// and in visit_counts the number of the group's visits (on any day) of each
// one's kind and name, counted in the index without reading the visits.
std::vector<PlaceRow> read_places(Db& db, int64_t group_id, std::vector<int64_t>& visit_counts) {
  const std::map<int64_t, WeekdaySet> closed = group_closed_days(db, group_id);
  std::vector<PlaceRow> out;
  {
    SQLite::Statement q = statement(db,
                                    "SELECT r.id, r.name, r.kind, r.category, r.memo, "
                                    "(SELECT COUNT(*) FROM visits v WHERE v.group_id = r.group_id AND v.kind = r.kind "
                                    "AND v.name = r.name) FROM restaurants r "
                                    "WHERE r.group_id = ? AND r.active = 1 ORDER BY r.id LIMIT ?",
                                    group_id, LOOKUP_UP_TO + 1);
    while (q.executeStep()) {
      out.push_back(place_row(q));
      visit_counts.push_back(q.getColumn(5).getInt64());
    }
  }
  if (out.size() > static_cast<size_t>(LOOKUP_UP_TO)) {  // a long list: read again, counted by place
    out.clear();
    visit_counts.clear();
    SQLite::Statement q = statement(db,
                                    "SELECT id, name, kind, category, memo FROM restaurants "
                                    "WHERE group_id = ? AND active = 1 ORDER BY id",
                                    group_id);
    while (q.executeStep()) out.push_back(place_row(q));
    const std::vector<PlaceCount> counts = grouped_visit_counts(db, group_id);
    for (const PlaceRow& p : out) visit_counts.push_back(count_of(counts, p));
  }
  for (PlaceRow& p : out)
    if (auto c = closed.find(p.id); c != closed.end()) p.closed = c->second;
  return out;
}

void optional_text(JsonOut& out, const std::optional<std::string>& v) {
  if (v)
    out.text(*v);
  else
    out.null();
}

// Today's confirmation of the kind: the newest visit of today that came from
// a spin, with all its columns; null when there is none.
void todays_confirmation(JsonOut& out, const std::vector<VisitRow>& visits, int64_t group_id, const std::string& kind,
                         const std::string& today) {
  for (const VisitRow& v : visits) {  // newest first
    if (v.kind != kind || v.d != today || !v.spin_id) continue;
    out.open_object().member("id", v.id).member("group_id", group_id).member("kind", v.kind);
    out.member("name", v.name).member("d", v.d).member("spin_id", *v.spin_id).key("changed_from");
    optional_text(out, v.changed_from);
    out.close_object();
    return;
  }
  out.null();
}

// Every active entry of both kinds, NEW_NAME included, with the number of
// the group's visits of its name and kind, ordered by kind, category and
// name in byte order (the order SQLite's default collation gives).
void list_entries(JsonOut& out, const std::vector<PlaceRow>& places, const std::vector<int64_t>& visit_counts) {
  std::vector<size_t> sorted(places.size());
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
    const PlaceRow &x = places[a], &y = places[b];
    return std::tie(x.kind, x.category, x.name) < std::tie(y.kind, y.category, y.name);
  });
  out.open_array();
  for (size_t i : sorted) {
    const PlaceRow& p = places[i];
    out.open_object().member("id", p.id).member("name", p.name).member("kind", p.kind);
    out.member("category", p.category).member("memo", p.memo).member("cnt", visit_counts[i]);
    out.key("closed").value(closed_json(p.closed)).close_object();
  }
  out.close_array();
}

// Entries per non-empty category of the kind, by category in byte order.
void category_counts(JsonOut& out, const std::vector<PlaceRow>& places, const std::string& kind) {
  std::vector<std::string_view> cats;
  for (const PlaceRow& p : places)
    if (p.kind == kind && !p.category.empty()) cats.push_back(p.category);
  std::sort(cats.begin(), cats.end());
  out.open_array();
  for (size_t i = 0; i < cats.size();) {
    size_t j = i;
    while (j < cats.size() && cats[j] == cats[i]) ++j;
    out.open_object().member("name", cats[i]).member("count", static_cast<int64_t>(j - i)).close_object();
    i = j;
  }
  out.close_array();
}

// The history: the group's newest visits (highest ids) of every kind,
// newest first, written as they are read; the rest of a long history is
// not read.
// A text column's bytes as SQLite holds them, NULs included, without a copy.
std::string_view text_of(const SQLite::Column& c) {
  const char* p = static_cast<const char*>(c.getBlob());
  return {p ? p : "", static_cast<size_t>(c.getBytes())};
}

void history(JsonOut& out, Db& db, int64_t group_id) {
  SQLite::Statement q = statement(db,
                                  "SELECT id, kind, name, d, changed_from, spin_id FROM visits "
                                  "WHERE group_id = ? ORDER BY id DESC LIMIT ?",
                                  group_id, HISTORY);
  out.open_array();
  while (q.executeStep()) {
    out.open_object().member("id", q.getColumn(0).getInt64());
    out.member("kind", text_of(q.getColumn(1))).member("name", text_of(q.getColumn(2)));
    out.member("d", text_of(q.getColumn(3))).key("changed_from");
    if (q.getColumn(4).isNull())
      out.null();
    else
      out.text(text_of(q.getColumn(4)));
    out.key("spin_id");
    if (q.getColumn(5).isNull())
      out.null();
    else
      out.number(q.getColumn(5).getInt64());
    out.close_object();
  }
  out.close_array();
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

  std::vector<int64_t> visit_counts;
  const std::vector<PlaceRow> places = read_places(db, group.id, visit_counts);
  const std::vector<VisitRow> near = visits_near(db, group, kind, today);

  std::vector<std::string> names = pool_of(group, kind, category, today, places, near);

  std::optional<SpinRow> spin = todays_spin(db, group.id, kind, today);
  Json summary = spin_info(db, spin, c.uid());
  // The current draw is always shown, also when it has left the pool (a
  // confirmed place is visited this week, a category filter differs).
  if (spin && std::find(names.begin(), names.end(), spin->name) == names.end()) names.push_back(spin->name);

  // What today's draw was drawn from: the pool of its own category, whatever
  // filter the screen asks about, so that what the page says of the draw
  // (how many it was drawn from, the names around it) holds.
  std::vector<std::string> draw_names;
  if (spin) {
    draw_names = pool_of(group, kind, spin->category, today, places, near);
    if (std::find(draw_names.begin(), draw_names.end(), spin->name) == draw_names.end())
      draw_names.push_back(spin->name);
  }

  bool can_respin = spin && spin->status == "open" && (summary.get("down")->as_int() >= group.resp_threshold || manage);
  bool confirmed_today = std::any_of(near.begin(), near.end(),
                                     [&](const VisitRow& v) { return v.kind == kind && v.d == today && v.spin_id; });
  bool can_spin = !confirmed_today && (!spin || can_respin);

  Reply reply;
  std::string& body = reply.body;
  body.reserve(4096 + places.size() * 160);
  JsonOut out(body);
  out.open_object().key("ok").boolean(true);
  out.key("group").open_object().member("id", group.id).member("name", group.name).member("code", group.code);
  out.member("include_new", group.include_new).member("exclude_week", group.exclude_week);
  out.member("resp_threshold", group.resp_threshold).member("member_edit", group.member_edit);
  out.member("recent_days", group.recent_days).member("lunch_at", group.lunch_at);
  out.member("confirm_min_likes", group.confirm_min_likes).close_object();
  out.member("role", membership.role).key("manage").boolean(manage);
  out.key("can_edit").boolean(manage || group.member_edit != 0);
  out.member("kind", kind).member("category", category);
  out.key("cats");
  category_counts(out, places, kind);
  out.key("presets").open_array();
  for (std::string_view p : PRESET_CATS) out.text(p);
  out.close_array();
  out.key("names").open_array();
  for (const std::string& n : names) out.text(n);
  out.close_array();
  out.key("spin").value(summary);
  out.key("confirmed");
  todays_confirmation(out, near, group.id, kind, today);
  out.key("can_respin").boolean(can_respin);
  out.key("rests");
  list_entries(out, places, visit_counts);
  out.key("hist");
  history(out, db, group.id);
  out.key("members").open_array();
  for (const MemberRow& m : roster.members)
    out.open_object().member("nick", m.nick).member("role", m.role).close_object();
  out.close_array();
  out.member("now", c.moment.now).key("can_spin").boolean(can_spin);
  // Additions after the snapshot's own members: the visitor's member key
  // and every member's, in the order of members (the page marks "나" and
  // names a member to remove or hand the role to), the names today's draw
  // was drawn from (null when there is no draw today), and who is coming.
  out.member("me", member_key(group.id, membership.uid));
  out.key("member_keys").open_array();
  for (const MemberRow& m : roster.members) out.text(member_key(group.id, m.uid));
  out.close_array();
  out.key("draw_names");
  if (spin) {
    out.open_array();
    for (const std::string& n : draw_names) out.text(n);
    out.close_array();
  } else {
    out.null();
  }
  out.key("attend").value(attendance_info(db, group.id, today, c.uid()));
  out.close_object();
  return reply;
}

}  // namespace lw
