/*
 * Holds the table of the server's addresses and answers three questions from it: which route
 * serves a request, how large a POST body may be, and whether an address is guarded. find_route
 * takes the first row from the top whose method and pattern fit, so the order of rows decides
 * wherever patterns overlap. body_limit goes through find_route and so reads the bound of the very
 * row that would serve the POST. guarded_route instead tries the rows of both methods, after a
 * prefix test for the administration's area.
 */
#include "host/routes.hpp"

#include "access/admin.hpp"
#include "access/backups.hpp"
#include "access/restore_group.hpp"
#include "access/setup.hpp"
#include "access/visitor.hpp"
#include "draw/spin.hpp"
#include "draw/state.hpp"
#include "groups/attendance.hpp"
#include "groups/closed_days.hpp"
#include "groups/group_actions.hpp"
#include "groups/groups.hpp"
#include "groups/list_edit.hpp"
#include "groups/member_actions.hpp"
#include "groups/rules.hpp"
#include "host/instance_check.hpp"
#include "http/limits.hpp"
#include "http/path.hpp"
#include "http/route_match.hpp"
#include "lists/lists.hpp"
#include "stats/stats.hpp"

namespace lw {

namespace {

// Views of string literals, which last as long as the program, so the handlers made from them in
// the table may keep them.
constexpr std::string_view HTML = "text/html; charset=utf-8";
constexpr std::string_view ICO = "image/x-icon";
constexpr std::string_view PNG = "image/png";
constexpr std::string_view TEXT = "text/plain; charset=utf-8";

constexpr Method GET = Method::Get, POST = Method::Post;
constexpr Body NONE = Body::None, JSON = Body::Json, RAW = Body::Raw;
constexpr RouteTx READ = RouteTx::Read, WRITE = RouteTx::Write, OWN = RouteTx::Own;
constexpr Gate OPEN = Gate::Open, MEMBER = Gate::Member, EDITOR = Gate::Editor, RESTORER = Gate::Restorer;
// body_limit falls back on the same JSON_BODY_MAX, so an address without a row is allowed as much
// as an ordinary JSON row.
constexpr size_t JSON_MAX = JSON_BODY_MAX;

// Every address under this one is the administration's, also one that
// names no endpoint (a page of another site learns nothing there either).
constexpr std::string_view ADMIN_AREA = "/api/admin";

}  // namespace

// The table is built on the first call, once even when several threads arrive together, and is
// const from then on. find_route hands out pointers into it, which stay valid because the vector
// never grows or moves.
const std::vector<Route>& routes() {
  // Order matters here. The <action> row has to stay below the named group actions: above them it
  // would take the POST to /api/g/<id>/add before act_add is reached. /<code> stands above
  // /favicon.ico and /manual.txt, so those rows are reached only when match_route turns such names
  // down as a code.
  static const std::vector<Route> table = {
      // method, pattern, body, bound, transaction, gate, handler, marks
      {GET, "/", NONE, 0, OWN, OPEN, file("index.html", HTML)},
      {GET, "/index.html", NONE, 0, OWN, OPEN, file("index.html", HTML)},
      {GET, "/<code>", NONE, 0, OWN, OPEN, file("index.html", HTML)},
      {GET, "/j/<code>", NONE, 0, OWN, OPEN, file("index.html", HTML)},
      {GET, "/favicon.ico", NONE, 0, OWN, OPEN, file("favicon.ico", ICO), CACHED},
      {GET, "/favicon-32.png", NONE, 0, OWN, OPEN, file("favicon-32.png", PNG), CACHED},
      {GET, "/apple-touch-icon.png", NONE, 0, OWN, OPEN, file("apple-touch-icon.png", PNG), CACHED},
      {GET, "/manual.txt", NONE, 0, OWN, OPEN, file("manual.txt", TEXT)},
      // The client's modules and stylesheet, typed by their extension.
      {GET, "/app/<asset>", NONE, 0, OWN, OPEN, asset("app")},
      {GET, "/template.xlsx", NONE, 0, OWN, OPEN, workbook_template("xlsx")},
      {GET, "/template.csv", NONE, 0, OWN, OPEN, workbook_template("csv")},
      {GET, "/template.tsv", NONE, 0, OWN, OPEN, workbook_template("tsv")},
      {GET, "/api/me", NONE, 0, READ, OPEN, api_me},
      {GET, "/api/instance", NONE, 0, OWN, OPEN, api_instance},
      {GET, "/api/g/<id>/state", NONE, 0, READ, OPEN, api_state},
      {GET, "/api/g/<id>/export", NONE, 0, READ, OPEN, api_export},
      {GET, "/api/g/<id>/history.xlsx", NONE, 0, READ, OPEN, api_history_export, GUARDED},
      {GET, "/api/g/<id>/history.csv", NONE, 0, READ, OPEN, api_history_export, GUARDED},
      {GET, "/api/g/<id>/list.xlsx", NONE, 0, READ, OPEN, api_list_export, GUARDED},
      {GET, "/api/g/<id>/list.csv", NONE, 0, READ, OPEN, api_list_export, GUARDED},
      {GET, "/api/g/<id>/stats", NONE, 0, READ, OPEN, api_group_stats},
      // The administrator's endpoints check the right themselves.
      {GET, "/api/admin", NONE, 0, READ, OPEN, api_admin_get, GUARDED},
      {GET, "/api/admin/backup", NONE, 0, READ, OPEN, api_admin_backup, GUARDED},
      {GET, "/api/admin/backups", NONE, 0, READ, OPEN, api_admin_backups, GUARDED},
      {GET, "/api/admin/stats", NONE, 0, READ, OPEN, api_admin_stats, GUARDED},

      {POST, "/api/setup", JSON, JSON_MAX, WRITE, OPEN, api_setup},
      {POST, "/api/admin/login", JSON, JSON_MAX, WRITE, OPEN, api_admin_login, GUARDED},
      {POST, "/api/admin/logout", JSON, JSON_MAX, WRITE, OPEN, api_admin_logout, GUARDED},
      {POST, "/api/admin/logout_all", JSON, JSON_MAX, WRITE, OPEN, api_admin_logout_all, GUARDED},
      {POST, "/api/admin/settings", JSON, JSON_MAX, WRITE, OPEN, api_admin_settings, GUARDED},
      {POST, "/api/admin/delgroup", JSON, JSON_MAX, WRITE, OPEN, api_admin_delgroup, GUARDED | CLEANUP},
      // A whole database file, checked and swapped in under transactions of its own.
      {POST, "/api/admin/restore", RAW, RESTORE_BODY_MAX, OWN, RESTORER, api_admin_restore, GUARDED | CLEANUP},
      {POST, "/api/admin/restore_group", JSON, JSON_MAX, WRITE, OPEN, api_admin_restore_group, GUARDED | CLEANUP},
      {POST, "/api/view", JSON, JSON_MAX, WRITE, OPEN, api_view},
      {POST, "/api/group", JSON, JSON_MAX, WRITE, OPEN, api_group_create},
      {POST, "/api/join", JSON, JSON_MAX, WRITE, OPEN, api_join},

      // The group actions, each in the frame (groups/frame.hpp).
      {POST, "/api/g/<id>/add", JSON, JSON_MAX, WRITE, EDITOR, act_add},
      {POST, "/api/g/<id>/edit", JSON, JSON_MAX, WRITE, EDITOR, act_edit},
      {POST, "/api/g/<id>/del", JSON, JSON_MAX, WRITE, EDITOR, act_del},
      {POST, "/api/g/<id>/undo_import", JSON, JSON_MAX, WRITE, EDITOR, act_undo_import},
      // The imports: read before the write transaction, in an import turn.
      {POST, "/api/g/<id>/upload", RAW, UPLOAD_BODY_MAX, WRITE, EDITOR, read_upload_stage},
      {POST, "/api/g/<id>/paste", JSON, UPLOAD_BODY_MAX, WRITE, EDITOR, read_paste_stage},
      {POST, "/api/g/<id>/import", JSON, CODE_BODY_MAX, WRITE, EDITOR, read_import_stage},
      {POST, "/api/g/<id>/settings", JSON, JSON_MAX, WRITE, MEMBER, act_settings},  // checks the manager right itself
      {POST, "/api/g/<id>/leave", JSON, JSON_MAX, WRITE, MEMBER, act_leave},
      {POST, "/api/g/<id>/nick", JSON, JSON_MAX, WRITE, MEMBER, act_nick},
      {POST, "/api/g/<id>/remove_member", JSON, JSON_MAX, WRITE, MEMBER, act_remove_member},  // the manager's
      {POST, "/api/g/<id>/hand_over", JSON, JSON_MAX, WRITE, MEMBER, act_hand_over},          // the manager's
      {POST, "/api/g/<id>/spin", JSON, JSON_MAX, WRITE, MEMBER, act_spin},
      {POST, "/api/g/<id>/vote", JSON, JSON_MAX, WRITE, MEMBER, act_vote},
      {POST, "/api/g/<id>/confirm", JSON, JSON_MAX, WRITE, MEMBER, act_confirm},
      {POST, "/api/g/<id>/rename", JSON, JSON_MAX, WRITE, MEMBER, act_rename},
      {POST, "/api/g/<id>/attend", JSON, JSON_MAX, WRITE, MEMBER, act_attend},
      {POST, "/api/g/<id>/closed", JSON, JSON_MAX, WRITE, EDITOR, act_closed},
      {POST, "/api/g/<id>/rules", JSON, JSON_MAX, WRITE, MEMBER, act_rules},  // checks the manager right itself
      // Any other action name: a member learns that there is no such action,
      // anybody else that they are no member.
      {POST, "/api/g/<id>/<action>", JSON, JSON_MAX, WRITE, MEMBER, unknown_action},
  };
  return table;
}

// On success params holds what the returned row's pattern captured; with nullptr it is empty. A
// path that exists only under another method also gives nullptr, so the caller cannot tell that
// case from an unknown address. The pointer belongs to the table and must not be freed.
const Route* find_route(Method method, std::string_view path, std::vector<std::string>& params) {
  for (const Route& r : routes()) {
    if (r.method != method) continue;
    // Cleared before each try, so that nothing a failed pattern may have captured is left in front
    // of the next row's values.
    params.clear();
    if (match_route(r.pattern, path, params)) return &r;
  }
  params.clear();
  return nullptr;
}

// Takes the raw request target and cuts off its query before the search. The method is taken to be
// POST, so the bound of 0 in the GET rows plays no part. The bound comes from the row and not from
// the kind of body: paste is JSON like add, yet gets UPLOAD_BODY_MAX where add gets JSON_MAX.
size_t body_limit(std::string_view target) {
  std::vector<std::string> params;
  const Route* r = find_route(Method::Post, split_target(target).path, params);
  return r ? r->bound : JSON_BODY_MAX;
}

// Expects a path without its query: with "/api/admin?x" the rest after the prefix is "?x", which
// fails both tests of the area.
bool guarded_route(std::string_view path) {
  // The slash test keeps the prefix to whole segments. "/api/admin/x" counts as guarded even
  // though no row names it, while "/api/administer" leaves "ister" after the prefix and goes on to
  // the table.
  if (path == ADMIN_AREA || (path.starts_with(ADMIN_AREA) && path.substr(ADMIN_AREA.size()).starts_with('/')))
    return true;
  std::vector<std::string> params;
  // This finds the guarded rows outside the area, such as a group's history.csv. The method is not
  // compared, so one marked row guards its path for every method. The captures are not used, which
  // is why params is not cleared between rows.
  for (const Route& r : routes())
    if ((r.marks & GUARDED) && match_route(r.pattern, path, params)) return true;
  return false;
}

}  // namespace lw
