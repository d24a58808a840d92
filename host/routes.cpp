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
#include "http/route_match.hpp"
#include "lists/lists.hpp"
#include "stats/stats.hpp"

namespace lw {

namespace {
constexpr std::string_view HTML = "text/html; charset=utf-8";
constexpr std::string_view ICO = "image/x-icon";
constexpr std::string_view PNG = "image/png";
constexpr std::string_view TEXT = "text/plain; charset=utf-8";
using K = GetRoute::Kind;
}  // namespace

// First match wins.
const std::vector<GetRoute>& get_routes() {
  static const std::vector<GetRoute> routes = {
      {"/", K::File, "index.html", HTML},
      {"/index.html", K::File, "index.html", HTML},
      {"/<code>", K::File, "index.html", HTML},
      {"/j/<code>", K::File, "index.html", HTML},
      {"/favicon.ico", K::File, "favicon.ico", ICO, true},
      {"/favicon-32.png", K::File, "favicon-32.png", PNG, true},
      {"/apple-touch-icon.png", K::File, "apple-touch-icon.png", PNG, true},
      {"/manual.txt", K::File, "manual.txt", TEXT},
      // The client's modules and stylesheet, typed by their extension.
      {"/app/<asset>", K::Asset, "app", {}},
      {"/template.xlsx", K::Template, "xlsx", {}},
      {"/template.csv", K::Template, "csv", {}},
      {"/template.tsv", K::Template, "tsv", {}},
      {"/api/me", K::Api, {}, {}, false, api_me},
      {"/api/instance", K::Own, {}, {}, false, nullptr, api_instance},
      {"/api/g/<id>/state", K::Api, {}, {}, false, api_state},
      {"/api/g/<id>/export", K::Api, {}, {}, false, api_export},
      {"/api/g/<id>/history.xlsx", K::Api, {}, {}, false, api_history_export},
      {"/api/g/<id>/history.csv", K::Api, {}, {}, false, api_history_export},
      {"/api/g/<id>/list.xlsx", K::Api, {}, {}, false, api_list_export},
      {"/api/g/<id>/list.csv", K::Api, {}, {}, false, api_list_export},
      {"/api/admin", K::Api, {}, {}, false, api_admin_get},
      {"/api/admin/backup", K::Api, {}, {}, false, api_admin_backup},
      {"/api/admin/backups", K::Api, {}, {}, false, api_admin_backups},
      {"/api/admin/stats", K::Api, {}, {}, false, api_admin_stats},
      {"/api/g/<id>/stats", K::Api, {}, {}, false, api_group_stats},
  };
  return routes;
}

const std::vector<PostRoute>& post_routes() {
  static const std::vector<PostRoute> routes = {
      {"/api/setup", api_setup},
      {"/api/admin/login", api_admin_login},
      {"/api/admin/logout", api_admin_logout},
      {"/api/admin/logout_all", api_admin_logout_all},
      {"/api/admin/settings", api_admin_settings},
      {"/api/admin/delgroup", api_admin_delgroup, nullptr, false, nullptr, true},
      {"/api/admin/restore", nullptr, api_admin_restore, true, require_restore_right, true},
      {"/api/admin/restore_group", api_admin_restore_group, nullptr, false, nullptr, true},
      {"/api/view", api_view},
      {"/api/group", api_group_create},
      {"/api/join", api_join},
      {"/api/g/<id>/<action>", nullptr, nullptr, false, group_action_head_gate},
  };
  return routes;
}

bool guarded_route(std::string_view path) {
  if (path == "/api/admin" || path.starts_with("/api/admin/")) return true;
  static const std::string_view EXPORTS[] = {"/api/g/<id>/history.xlsx", "/api/g/<id>/history.csv",
                                             "/api/g/<id>/list.xlsx", "/api/g/<id>/list.csv"};
  std::vector<std::string> params;
  for (std::string_view pattern : EXPORTS)
    if (match_route(pattern, path, params)) return true;
  return false;
}

const std::vector<ActionEntry>& group_actions() {
  static const std::vector<ActionEntry> actions = {
      {"add", Gate::Editor, act_add},
      {"edit", Gate::Editor, act_edit},
      {"del", Gate::Editor, act_del},
      {"undo_import", Gate::Editor, act_undo_import},
      UPLOAD_ACTION,
      PASTE_ACTION,
      IMPORT_ACTION,
      {"settings", Gate::Member, act_settings},  // checks the manager right itself
      {"leave", Gate::Member, act_leave},
      {"nick", Gate::Member, act_nick},
      {"remove_member", Gate::Member, act_remove_member},  // checks the manager right itself
      {"hand_over", Gate::Member, act_hand_over},          // checks the manager right itself
      {"spin", Gate::Member, act_spin},
      {"vote", Gate::Member, act_vote},
      {"confirm", Gate::Member, act_confirm},
      {"rename", Gate::Member, act_rename},
      {"attend", Gate::Member, act_attend},
      {"closed", Gate::Editor, act_closed},
      {"rules", Gate::Member, act_rules},  // checks the manager right itself
  };
  return actions;
}

void group_action_head_gate(Ctx& c) { check_read_gates(c, path_group_id(c), c.params.at(1), group_actions()); }

}  // namespace lw
