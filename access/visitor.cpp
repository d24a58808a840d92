// What /api/me tells a browser, and each visitor's preferred way of showing
// the draw.
#include "access/visitor.hpp"

#include <string>

#include "access/admin.hpp"
#include "access/admin_ips.hpp"
#include "base/json_out.hpp"
#include "base/kinds.hpp"
#include "http/api_error.hpp"
#include "store/settings.hpp"
#include "store/statement.hpp"

namespace lw {

Json urls(Ctx& c, const Settings& s) {
  JsonArray lan;
  // The address lookup is optional; without one "lan" is still present, as an empty array.
  if (c.server.lan_ips) {
    for (const std::string& ip : c.server.lan_ips())
      lan.emplace_back("http://" + ip + ":" + std::to_string(c.server.port));
  }
  return JsonObject{{"lan", std::move(lan)}, {"public", s.get("public_url")}};
}

Reply api_me(Ctx& c, Db& db) {
  // One read of the settings serves every member below.
  const Settings s = Settings::read(db);

  // Stands for a visitor with no prefs row, that is, one whose choice api_view has not stored.
  std::string view = "slot";
  SQLite::Statement pv = statement(db, "SELECT view FROM prefs WHERE uid = ?", c.uid());
  if (pv.executeStep()) view = pv.getColumn(0).getString();

  Reply reply;
  // The writer keeps a reference to reply.body and appends to it directly, so reply must be
  // declared first and outlive it.
  JsonOut out(reply.body);
  out.open_object().key("ok").boolean(true);
  out.member("uid", c.uid()).member("ip", c.ip()).member("title", s.get("title", APP_NAME));
  out.key("setup_done").boolean(s.get("setup_done") == "1");
  out.key("is_admin").boolean(is_admin(c, db, s));
  // Both must hold: a loopback address does not count as local when a proxy relayed the request.
  out.key("is_local").boolean(is_loopback_ip(c.ip()) && !relayed_by_proxy(c));
  out.member("view", view);
  // The visitor's groups, written as they are read.
  SQLite::Statement q = statement(db,
                                  "SELECT g.id, g.name, g.code, m.role, m.nick "
                                  "FROM members m JOIN groups g ON g.id = m.group_id "
                                  "WHERE m.uid = ? ORDER BY g.id",
                                  c.uid());
  // Opened before the first row is read, so a visitor in no group gets "groups": [] rather than a
  // missing member.
  out.key("groups").open_array();
  while (q.executeStep()) {
    // Column numbers follow the SELECT list above; change the two together.
    out.open_object().member("id", q.getColumn(0).getInt64()).member("name", q.getColumn(1).getString());
    out.member("code", q.getColumn(2).getString()).member("role", q.getColumn(3).getString());
    out.member("nick", q.getColumn(4).getString()).close_object();
  }
  out.close_array();
  out.key("kinds").open_object();
  // Kind codes become member names, which JsonOut writes unescaped, so they must stay plain ASCII.
  for (const Kind& k : KINDS) out.member(k.code, k.label);
  out.close_object();
  out.member("new_name", NEW_NAME).key("open_create").boolean(open_create(s));
  out.key("urls").value(urls(c, s)).close_object();
  return reply;
}

Reply api_view(Ctx& c, Db& db) {
  const Json* v = c.body.get("view");
  // The order matters: get gives nullptr for an absent member, and as_string throws on a lone
  // surrogate, which is_string still accepts. Testing for both first turns such bodies into the
  // 400 below.
  bool ok =
      v && v->is_string() && !v->has_lone_surrogate() && (v->as_string() == "slot" || v->as_string() == "roulette");
  if (!ok) throw ApiError{400, "슬롯머신 또는 룰렛만 선택할 수 있습니다"};
  // A repeated choice overwrites the visitor's row instead of adding another.
  run(db,
      "INSERT INTO prefs (uid, view) VALUES (?, ?) "
      "ON CONFLICT(uid) DO UPDATE SET view = excluded.view",
      c.uid(), v->as_string());
  return ok_reply();
}

}  // namespace lw
