// Who is an administrator, who manages a group, and the PIN login.
//
// An administrator is a client whose address is listed in "admin_ips", or a
// browser that carries the token of a session row made by a successful PIN
// login. Sessions never expire on the server: a row, once written, stays.
#include "access/admin.hpp"

#include <string>

#include "access/rules.hpp"
#include "base/hash.hpp"
#include "base/random.hpp"
#include "http/api_error.hpp"
#include "store/settings.hpp"

namespace lw {

bool is_admin(Ctx& c, Db& db) {
  // The address rule needs no cookie and goes first.
  for (const std::string& ip : stored_admin_ips(db))
    if (ip == c.ip()) return true;

  std::string token = session_token_in(c.cookie());
  if (token.empty()) return false;
  SQLite::Statement q(db, "SELECT 1 FROM sessions WHERE token = ?");
  q.bind(1, token);
  return q.executeStep();
}

bool can_manage(Ctx& c, Db& db, const MemberRow* membership) {
  if (membership && membership->role == "owner") return true;
  return is_admin(c, db);
}

std::string hash_pin(std::string_view pin) {
  std::string prefixed = "kq:";
  prefixed.append(pin);
  return sha256_hex(prefixed);
}

Reply api_admin_login(Ctx& c, Db& db) {
  const std::string stored = get_set(db, "pin_hash");
  // A value that is neither text nor number gives no PIN text, so it is read
  // as the empty PIN, whose digest no save ever stores.
  std::string pin = pin_text(c.body.get("pin")).value_or("");
  // The digests are compared in full whatever their first difference, so the
  // reply time tells nothing about how close a guess came.
  bool match = equal_const_time(hash_pin(pin), stored);
  if (stored.empty() || !match) throw ApiError{403, "PIN이 맞지 않습니다"};

  std::string token = strong_hex(16);  // 32 hex digits
  SQLite::Statement ins(db, "INSERT INTO sessions (token, created) VALUES (?, ?)");
  ins.bind(1, token);
  ins.bind(2, c.moment.now);
  ins.exec();

  Reply r = ok_reply();
  r.extra.emplace_back("Set-Cookie", "lw_adm=" + token + "; Path=/; Max-Age=2592000; SameSite=Lax");
  return r;
}

}  // namespace lw
