// The wait after wrong PINs (see login_throttle.hpp).
#include "access/login_throttle.hpp"

#include <chrono>
#include <sstream>
#include <vector>


namespace lw {

namespace {

// Counts wrong PINs per address and turns the count into a wait. The record passes from
// load_login_record to login_wait before a try, and after a miss through after_login_failure to
// save_login_failure; a miss counts only once it is saved. The calculations take the time as an
// argument and leave the database alone.
constexpr std::string_view KEY_PREFIX = "login_fail:";

std::string key_of(std::string_view ip) { return std::string(KEY_PREFIX) + std::string(ip); }

bool fresh(const std::optional<LoginRecord>& r, int64_t now) {
  // A record exactly 86400 seconds old already counts as none.
  return r && now - r->last_failure < LOGIN_FORGET_AFTER;
}

}  // namespace

std::string format_login_record(const LoginRecord& r) {
  return std::to_string(r.failures) + " " + std::to_string(r.locked_until) + " " + std::to_string(r.last_failure);
}

std::optional<LoginRecord> parse_login_record(std::string_view text) {
  std::istringstream in{std::string(text)};
  LoginRecord r;
  // The order must match format_login_record. "5 1030 1000" reads as five failures, locked until
  // 1030, last miss at 1000; a fourth word makes the text no record.
  if (!(in >> r.failures >> r.locked_until >> r.last_failure) || r.failures < 0) return std::nullopt;
  std::string rest;
  if (in >> rest) return std::nullopt;
  return r;
}

int64_t login_wait(const std::optional<LoginRecord>& r, int64_t now) {
  // Before the fifth miss locked_until is 0, so there is no wait. At the very second of
  // locked_until the address may try again.
  if (!fresh(r, now) || r->locked_until <= now) return 0;
  // A clock set back must not lengthen the wait beyond its bound.
  return std::min(r->locked_until - now, LOGIN_MAX_WAIT);
}

LoginRecord after_login_failure(const std::optional<LoginRecord>& r, int64_t now) {
  LoginRecord next;
  next.failures = (fresh(r, now) ? r->failures : 0) + 1;
  next.last_failure = now;
  if (next.failures >= LOGIN_FREE_FAILURES) {
    int64_t wait = LOGIN_FIRST_WAIT;
    // The fifth miss waits 30 seconds, the sixth 60, the ninth 480; the tenth reaches 960 and is
    // cut to 900. Stopping at the bound keeps a large count from overflowing the doubling.
    for (int64_t i = LOGIN_FREE_FAILURES; i < next.failures && wait < LOGIN_MAX_WAIT; ++i) wait *= 2;
    next.locked_until = now + std::min(wait, LOGIN_MAX_WAIT);
  }
  return next;
}

std::string login_wait_message(int64_t seconds) {
  std::string when;
  if (seconds >= 60) {
    when = std::to_string(seconds / 60) + "분";
    // 90 gives "1분 30초", while 120 gives just "2분".
    if (seconds % 60) when += " " + std::to_string(seconds % 60) + "초";
  } else {
    when = std::to_string(seconds) + "초";
  }
  return "PIN을 여러 번 틀렸습니다. " + when + " 후에 다시 시도하세요";
}

std::optional<LoginRecord> load_login_record(Db& db, std::string_view ip) {
  SQLite::Statement q(db, "SELECT v FROM settings WHERE k = ?");
  q.bind(1, key_of(ip));
  if (!q.executeStep()) return std::nullopt;
  return parse_login_record(q.getColumn(0).getString());
}

void save_login_failure(Db& db, std::string_view ip, const LoginRecord& r, int64_t now) {
  SQLite::Statement up(db,
                       "INSERT INTO settings (k, v) VALUES (?, ?) ON CONFLICT(k) DO UPDATE SET v = excluded.v");
  up.bind(1, key_of(ip));
  up.bind(2, format_login_record(r));
  up.exec();

  // Addresses that stopped guessing long ago leave no row behind.
  std::vector<std::string> stale;
  // An exact prefix comparison; in a LIKE pattern the underscore would match any character.
  SQLite::Statement all(db, "SELECT k, v FROM settings WHERE substr(k, 1, ?) = ?");
  all.bind(1, static_cast<int64_t>(KEY_PREFIX.size()));
  all.bind(2, std::string(KEY_PREFIX));
  while (all.executeStep()) {
    auto rec = parse_login_record(all.getColumn(1).getString());
    // Unreadable records count as stale too. Keys are gathered first, so no row is deleted while
    // the SELECT is still stepping through the table.
    if (!fresh(rec, now)) stale.push_back(all.getColumn(0).getString());
  }
  SQLite::Statement del(db, "DELETE FROM settings WHERE k = ?");
  for (const std::string& k : stale) {
    // A statement that has run must be reset before it takes a new binding.
    del.reset();
    del.bind(1, k);
    del.exec();
  }
}

void clear_login_record(Db& db, std::string_view ip) {
  SQLite::Statement del(db, "DELETE FROM settings WHERE k = ?");
  del.bind(1, key_of(ip));
  del.exec();
}

int64_t unix_now() {
  // Wall-clock time, because stored records must still make sense after a restart.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace lw
