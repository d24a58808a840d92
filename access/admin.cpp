// Who is an administrator, who manages a group, and the PIN login.
//
// An administrator is a client whose address is listed in "admin_ips" and
// that sent its request to a name of this server, or a browser that carries
// the token of a session row made by a successful PIN login (the row holds
// the token's digest, access/sessions.hpp). Sessions never expire on the
// server: a row stays until a logout, a new PIN or "logout_all" ends it.
#include "access/admin.hpp"

#include <string>

#include "access/admin_ips.hpp"
#include "access/host_check.hpp"
#include "access/pin_text.hpp"
#include "access/session_cookie.hpp"
#include "access/sessions.hpp"
#include "access/throttle.hpp"
#include "base/hash.hpp"
#include "base/random.hpp"
#include "http/api_error.hpp"

namespace lw {

// Browsers always send Host; a request without one (HTTP/1.0 allows it)
// comes from a program that no web page controls, so it keeps the right.
bool sent_to_this_server(Ctx& c, const Settings& s) {
  const std::string* host = c.req.header("Host");
  if (!host) return true;
  auto hp = split_host(*host);
  if (!hp) return false;
  if (is_loopback_host(hp->host)) return true;
  std::vector<std::string> lan = c.server.lan_ips ? c.server.lan_ips() : std::vector<std::string>{};
  return host_names_server(*hp, own_host_names(machine_host_name(), lan, s.get("public_url")));
}

void require_own_host(Ctx& c, Db& db) {
  if (!sent_to_this_server(c, Settings::read(db))) throw ApiError{403, std::string(FOREIGN_HOST_MESSAGE)};
}

bool relayed_by_proxy(const Ctx& c) {
  if (!is_loopback_ip(c.ip())) return false;
  for (const char* h : {"Forwarded", "X-Forwarded-For", "X-Real-IP"})
    if (c.req.header(h)) return true;
  return false;
}

namespace {

Reply wait_reply(const std::string& message, int64_t wait) {
  Reply r = kept_error_reply(message, 403);
  r.extra.emplace_back("Retry-After", std::to_string(wait));
  return r;
}

}  // namespace

bool is_admin(Ctx& c, Db& db) { return is_admin(c, db, Settings::read(db)); }

bool is_admin(Ctx& c, Db& db, const Settings& s) {
  // The address rule needs no cookie and goes first.
  for (const std::string& ip : stored_admin_ips(s)) {
    if (ip != c.ip()) continue;
    if (sent_to_this_server(c, s) && !relayed_by_proxy(c)) return true;
    break;
  }

  return session_exists(db, session_token_in(c.cookie()));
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
  const int64_t now = unix_now();
  const std::string key = pin_key(c.ip());
  std::optional<ThrottleRecord> record = load_throttle(db, key);
  // While the address waits, not even the right PIN is looked at: otherwise
  // the wait would not slow the guessing down. The same holds for everyone
  // once the budget of all addresses is spent; the installing PC needs no
  // PIN, so the administrator still gets in there.
  if (int64_t wait = throttle_wait(record, now); wait > 0) return wait_reply(login_wait_message(wait), wait);
  std::optional<ThrottleRecord> budget = load_throttle(db, PIN_BUDGET_KEY);
  if (int64_t wait = budget_wait(budget, now); wait > 0) return wait_reply(budget_wait_message(wait), wait);

  const std::string stored = get_set(db, "pin_hash");
  // A value that is neither text nor number gives no PIN text, so it is read
  // as the empty PIN, whose digest no save ever stores.
  std::string pin = pin_text(c.body.get("pin")).value_or("");
  // The digests are compared in full whatever their first difference, so the
  // reply time tells nothing about how close a guess came.
  bool match = equal_const_time(hash_pin(pin), stored);
  if (stored.empty() || !match) {
    // A kept error: the request commits, so the miss counts although the
    // reply refuses.
    ThrottleRecord next = after_failure(record, now);
    save_throttle(db, key, next, now);
    ThrottleRecord spent = after_budget_failure(budget, now);
    save_throttle(db, PIN_BUDGET_KEY, spent, now);
    if (int64_t wait = throttle_wait(next, now); wait > 0) return wait_reply(login_wait_message(wait), wait);
    if (int64_t wait = budget_wait(spent, now); wait > 0) return wait_reply(budget_wait_message(wait), wait);
    return kept_error_reply("PIN이 맞지 않습니다", 403);
  }

  if (record) clear_throttle(db, key);
  std::string token = strong_hex(16);  // 32 hex digits
  add_session(db, token, c.moment.now);

  Reply r = ok_reply();
  r.extra.emplace_back("Set-Cookie", "lw_adm=" + token + "; Path=/; Max-Age=2592000; SameSite=Lax");
  return r;
}

Reply api_admin_logout(Ctx& c, Db& db) {
  end_session(db, session_token_in(c.cookie()));
  Reply r = ok_reply();
  r.extra.emplace_back("Set-Cookie", "lw_adm=; Path=/; Max-Age=0; SameSite=Lax");
  return r;
}

}  // namespace lw
