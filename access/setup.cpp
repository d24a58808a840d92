// The first-run setup, the administrator's settings and view of the
// installation, and the deletion of groups.
#include "access/setup.hpp"

#include <string>
#include <vector>

#include "access/admin.hpp"
#include "access/admin_ips.hpp"
#include "access/pin_text.hpp"
#include "access/session_cookie.hpp"
#include "access/sessions.hpp"
#include "base/field_limits.hpp"
#include "base/ints.hpp"
#include "base/kinds.hpp"
#include "base/text.hpp"
#include "http/api_error.hpp"
#include "store/backup.hpp"
#include "store/backup_auto.hpp"
#include "store/copy_note.hpp"
#include "store/disk_space.hpp"
#include "store/settings.hpp"
#include "store/statement.hpp"
#include "store/tallies.hpp"
#include "store/storage_error.hpp"

namespace lw {

namespace {

Json ip_array(const std::vector<std::string>& ips) {
  JsonArray a;
  for (const std::string& ip : ips) a.emplace_back(ip);
  return a;
}

[[noreturn]] void bad_address(const std::string& piece) { throw BadAddress("IP 형식이 올바르지 않습니다: " + piece); }

// The address list as typed. A text is the usual form; a number or an array
// of texts and numbers (the form /api/admin shows) is taken as the same list;
// null counts as no list. Anything else cannot name addresses.
std::string admin_ips_text(const Json* v) {
  if (!v || v->is_null()) return {};
  if (auto t = pin_text(v)) return *t;
  if (v->is_array()) {
    std::string joined;
    for (const Json& e : v->as_array()) {
      auto t = pin_text(&e);
      if (!t) bad_address(to_json(e));
      joined += *t;
      joined += ',';
    }
    return joined;
  }
  bad_address(to_json(*v));
}

}  // namespace

void save_admin(Db& db, const Json& body, const std::string& keep_session) {
  // Everything is checked before the first write, so a refused address list
  // leaves every setting as it was even without the rollback.
  std::string bad;
  std::vector<std::string> ips = split_admin_ips(admin_ips_text(body.get("admin_ips")), &bad);
  if (!bad.empty()) bad_address(bad);
  // The installing PC always stays an administrator.
  for (const std::string& loop : default_admin_ips()) {
    bool present = false;
    for (const std::string& ip : ips) present = present || ip == loop;
    if (!present) ips.push_back(loop);
  }

  const Json* title = body.get("title");
  std::string title_text;
  if (title) {
    // The choice between the given title and the default comes before the
    // trim, so a title of blanks is stored as empty text.
    bool given = title->is_string() && !title->as_string().empty();
    title_text = trim_cut(given ? title->as_string() : std::string(APP_NAME), TITLE_MAX);
  }

  // A PIN can be changed but never removed: an unset pin keeps the old one.
  // Values that are neither text nor number name no PIN and change nothing.
  const Json* pin = body.get("pin");
  std::optional<std::string> new_pin;
  if (pin && pin->is_set()) new_pin = pin_text(pin);

  // A public address that is neither text nor number (null included) clears
  // the stored one: the member is there, but it names no address.
  const Json* pub = body.get("public_url");
  std::string pub_text;
  if (pub) pub_text = trim_cut(pin_text(pub).value_or(""), PUBLIC_URL_MAX);

  const Json* oc = body.get("open_create");

  put_set(db, "admin_ips", to_json(ip_array(ips)));
  if (title) put_set(db, "title", title_text);
  if (new_pin) {
    put_set(db, "pin_hash", hash_pin(*new_pin));
    end_sessions_but(db, keep_session);
  }
  if (pub) put_set(db, "public_url", pub_text);
  if (oc) put_set(db, "open_create", oc->is_set() ? "1" : "0");
}

Reply api_admin_get(Ctx& c, Db& db) {
  const Settings s = Settings::read(db);
  if (!is_admin(c, db, s)) throw ApiError{403, "관리자만 볼 수 있습니다"};

  JsonArray groups;
  SQLite::Statement q = statement(db,
                                  "SELECT g.id AS id, g.name AS name, g.code AS code, "
                                  "(SELECT COUNT(*) FROM members m WHERE m.group_id = g.id) AS members, "
                                  "(SELECT COUNT(*) FROM restaurants r WHERE r.group_id = g.id AND r.active <> 0 "
                                  "AND r.name <> ?) AS rests "
                                  "FROM groups g ORDER BY g.id",
                                  NEW_NAME);
  while (q.executeStep()) {
    groups.emplace_back(JsonObject{{"id", q.getColumn("id").getInt64()},
                                   {"name", q.getColumn("name").getString()},
                                   {"code", q.getColumn("code").getString()},
                                   {"members", q.getColumn("members").getInt64()},
                                   {"rests", q.getColumn("rests").getInt64()}});
  }

  // What the administrator should act on (after the reply's own members).
  JsonArray warnings;
  std::string low_disk = low_disk_warning(c.server.data_dir, c.server.db_path);
  if (!low_disk.empty()) warnings.emplace_back(std::move(low_disk));

  return ok_reply({{"admin_ips", ip_array(stored_admin_ips(s))},
                   {"has_pin", !s.get("pin_hash").empty()},
                   {"title", s.get("title", APP_NAME)},
                   {"public_url", s.get("public_url")},
                   {"open_create", open_create(s)},
                   {"groups", std::move(groups)},
                   {"warnings", std::move(warnings)}});
}

Reply api_setup(Ctx& c, Db& db) {
  const Settings s = Settings::read(db);
  if (s.get("setup_done") == "1") {
    if (!is_admin(c, db, s)) throw ApiError{403, "관리자만 설정할 수 있습니다"};
  } else if (!is_loopback_ip(c.ip()) || relayed_by_proxy(c) || !sent_to_this_server(c, s)) {
    // The installing PC's browser, but under a name that is not this
    // server's, is a rebinding page, not the installer; through a proxy on
    // this PC it is whoever the proxy relays.
    throw ApiError{403, "설치한 PC에서 초기 설정을 먼저 해주세요"};
  }
  // A refused address escapes as it is and ends as a server error reply.
  save_admin(db, c.body, session_token_in(c.cookie()));
  put_set(db, "setup_done", "1");
  return ok_reply();
}

Reply api_admin_settings(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 바꿀 수 있습니다"};
  try {
    save_admin(db, c.body, session_token_in(c.cookie()));
  } catch (const BadAddress& e) {
    throw ApiError{400, e.what()};
  }
  return ok_reply();
}

Reply api_admin_delgroup(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 지울 수 있습니다"};
  int64_t id = read_int_member(c.body, "group_id", 0);
  SQLite::Statement exists = statement(db, "SELECT name FROM groups WHERE id = ?", id);
  const bool found = exists.executeStep();
  const std::string name = found ? exists.getColumn(0).getString() : std::string();
  exists.reset();
  std::string copy_error;
  if (found) {
    // This request holds the write lock, so the copy is the state right
    // before the deletion. A copy that fails, or that the disk has no room
    // for, does not stop the deletion: the reply and the list of copies say
    // so, so that junk can be removed from a full disk.
    const LocalTime at = c.server.env.clock->now();
    const std::string dir = backups_dir(c.server.data_dir);
    try {
      const std::string copy = take_copy(c.server.db_path, dir, CopyKind::Delgroup, at);
      // The copy names the group it was taken for, so that the list of
      // copies can say whose deletion each undoes. A note that cannot be
      // written leaves a good copy without its name, which is no failure.
      try {
        write_copy_note(dir + "/" + copy, CopyNote{id, name});
      } catch (const std::exception&) {
      }
      if (copy_failure(db)) clear_copy_failure(db);
    } catch (const std::exception& e) {
      const std::string message = copy_problem(e, dir);
      record_copy_failure(db, message, at, e.what());
      copy_error = message;
    }
  }
  // Members, list, spins with their votes, and visits go with the group
  // through the foreign-key cascades; what its draws and visits added to the
  // statistics' counts goes first.
  untally_group(db, id);
  run(db, "DELETE FROM groups WHERE id = ?", id);
  // A deletion without its copy says why there is none.
  if (!copy_error.empty()) return ok_reply({{"copy_error", copy_error}});
  return ok_reply();
}

Reply api_admin_logout_all(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 할 수 있습니다"};
  end_sessions_but(db, "");
  Reply r = ok_reply();
  r.extra.emplace_back("Set-Cookie", "lw_adm=; Path=/; Max-Age=0; SameSite=Lax");
  return r;
}

}  // namespace lw
