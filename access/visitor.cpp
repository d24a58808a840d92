// What /api/me tells a browser, and each visitor's preferred way of showing
// the draw.
#include "access/visitor.hpp"

#include <string>

#include "access/admin.hpp"
#include "access/rules.hpp"
#include "base/kinds.hpp"
#include "http/api_error.hpp"

namespace lw {

// Answers a browser with the installation's settings, the visitor's own groups and the stored
// view, and saves a new choice of view. The two handlers share the prefs table: api_view writes
// the row under c.uid(), and api_me reads it back under the same uid. urls supplies the address
// part of the api_me reply from the Settings passed in. Nothing here commits.
Json urls(Ctx& c, const Settings& s) {
  JsonArray lan;
  // Without a lan_ips function the reply still carries "lan", as an empty array.
  if (c.server.lan_ips) {
    for (const std::string& ip : c.server.lan_ips())
      lan.emplace_back("http://" + ip + ":" + std::to_string(c.server.port));
  }
  return JsonObject{{"lan", std::move(lan)}, {"public", s.get("public_url")}};
}

Reply api_me(Ctx& c, Db& db) {
  // One read of the settings serves every member below.
  const Settings s = Settings::read(db);

  JsonArray groups;
  // The join starts from the visitor's own member rows, so the codes of other groups never reach
  // this browser; a visitor in no group gets an empty array.
  SQLite::Statement q(db,
                      "SELECT g.id AS id, g.name AS name, g.code AS code, m.role AS role, m.nick AS nick "
                      "FROM members m JOIN groups g ON g.id = m.group_id "
                      "WHERE m.uid = ? ORDER BY g.id");
  q.bind(1, c.uid());
  while (q.executeStep()) {
    groups.emplace_back(JsonObject{{"id", q.getColumn("id").getInt64()},
                                   {"name", q.getColumn("name").getString()},
                                   {"code", q.getColumn("code").getString()},
                                   {"role", q.getColumn("role").getString()},
                                   {"nick", q.getColumn("nick").getString()}});
  }

  // Stands for a visitor without a prefs row.
  std::string view = "slot";
  SQLite::Statement pv(db, "SELECT view FROM prefs WHERE uid = ?");
  pv.bind(1, c.uid());
  if (pv.executeStep()) view = pv.getColumn("view").getString();

  JsonObject kinds;
  for (const Kind& k : KINDS) kinds.emplace_back(std::string(k.code), Json(k.label));

  return ok_reply({{"uid", c.uid()},
                   {"ip", c.ip()},
                   {"title", s.get("title", APP_NAME)},
                   {"setup_done", s.get("setup_done") == "1"},
                   {"is_admin", is_admin(c, db, s)},
                   {"is_local", is_loopback_ip(c.ip()) && !relayed_by_proxy(c)},
                   {"view", view},
                   {"groups", std::move(groups)},
                   {"kinds", std::move(kinds)},
                   {"new_name", NEW_NAME},
                   {"open_create", open_create(s)},
                   {"urls", urls(c, s)}});
}

Reply api_view(Ctx& c, Db& db) {
  const Json* v = c.body.get("view");
  // A text with a lone surrogate also passes is_string, and as_string would throw on it; testing
  // for it first turns that input into the 400 below.
  bool ok =
      v && v->is_string() && !v->has_lone_surrogate() && (v->as_string() == "slot" || v->as_string() == "roulette");
  if (!ok) throw ApiError{400, "슬롯머신 또는 룰렛만 선택할 수 있습니다"};
  // The upsert needs uid to be unique in prefs; a repeated choice then overwrites the visitor's
  // row.
  SQLite::Statement up(db,
                       "INSERT INTO prefs (uid, view) VALUES (?, ?) "
                       "ON CONFLICT(uid) DO UPDATE SET view = excluded.view");
  up.bind(1, c.uid());
  up.bind(2, v->as_string());
  up.exec();
  return ok_reply();
}

}  // namespace lw
