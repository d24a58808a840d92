// The waits after wrong PINs and join codes (see throttle.hpp).
#include "access/throttle.hpp"

#include <algorithm>
#include <chrono>

#include "store/statement.hpp"

namespace lw {

namespace {

// Records dropped by one save at most, so that no request holds the write
// lock long, whatever the table holds (a file from elsewhere, say).
constexpr int64_t PURGE_PER_SAVE = 64;

bool fresh(const std::optional<ThrottleRecord>& r, int64_t now) {
  return r && now - r->last_failure < THROTTLE_FORGET_AFTER;
}

}  // namespace

int64_t throttle_wait(const std::optional<ThrottleRecord>& r, int64_t now) {
  if (!fresh(r, now) || r->until <= now) return 0;
  // A clock set back must not lengthen the wait beyond its bound.
  return std::min(r->until - now, THROTTLE_MAX_WAIT);
}

ThrottleRecord after_failure(const std::optional<ThrottleRecord>& r, int64_t now) {
  ThrottleRecord next;
  next.failures = (fresh(r, now) ? r->failures : 0) + 1;
  next.last_failure = now;
  if (next.failures >= THROTTLE_FREE_FAILURES) {
    int64_t wait = THROTTLE_FIRST_WAIT;
    for (int64_t i = THROTTLE_FREE_FAILURES; i < next.failures && wait < THROTTLE_MAX_WAIT; ++i) wait *= 2;
    next.until = now + std::min(wait, THROTTLE_MAX_WAIT);
  }
  return next;
}

int64_t budget_wait(const std::optional<ThrottleRecord>& r, int64_t now) {
  if (!r || r->failures < PIN_BUDGET || r->until <= now) return 0;
  return std::min(r->until - now, PIN_BUDGET_WINDOW);
}

ThrottleRecord after_budget_failure(const std::optional<ThrottleRecord>& r, int64_t now) {
  // A window starts with the first miss after the last one ended; a clock
  // set back starts a new one rather than stretching the old.
  if (!r || r->until <= now || r->until - now > PIN_BUDGET_WINDOW)
    return ThrottleRecord{1, now + PIN_BUDGET_WINDOW, now};
  return ThrottleRecord{r->failures + 1, r->until, now};
}

std::string wait_text(int64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + "초";
  // Waits of an hour or more (the growth bounds) are told to the minute.
  if (seconds >= 3600) {
    int64_t minutes = (seconds + 59) / 60;
    std::string when = std::to_string(minutes / 60) + "시간";
    if (minutes % 60) when += " " + std::to_string(minutes % 60) + "분";
    return when;
  }
  std::string when = std::to_string(seconds / 60) + "분";
  if (seconds % 60) when += " " + std::to_string(seconds % 60) + "초";
  return when;
}

std::string login_wait_message(int64_t seconds) {
  return "PIN을 여러 번 틀렸습니다. " + wait_text(seconds) + " 후에 다시 시도하세요";
}

std::string budget_wait_message(int64_t seconds) {
  return "PIN을 틀린 시도가 너무 많아 PIN 확인을 잠시 멈췄습니다. " + wait_text(seconds) + " 후에 다시 시도하세요";
}

std::string join_wait_message(int64_t seconds) {
  return "공유코드를 여러 번 틀렸습니다. " + wait_text(seconds) + " 후에 다시 시도하세요";
}

std::string pin_key(std::string_view ip) { return "pin:" + std::string(ip); }
std::string join_key(std::string_view ip) { return "join:" + std::string(ip); }

std::optional<ThrottleRecord> load_throttle(Db& db, std::string_view key) {
  SQLite::Statement q = statement(db, "SELECT failures, until, last_failure FROM throttle WHERE k = ?", key);
  if (!q.executeStep()) return std::nullopt;
  return ThrottleRecord{q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64()};
}

void save_throttle(Db& db, std::string_view key, const ThrottleRecord& r, int64_t now) {
  SQLite::Statement had = statement(db, "SELECT 1 FROM throttle WHERE k = ?", key);
  const bool existed = had.executeStep();
  run(db,
      "INSERT INTO throttle (k, failures, until, last_failure) VALUES (?, ?, ?, ?) "
      "ON CONFLICT(k) DO UPDATE SET failures = excluded.failures, until = excluded.until, "
      "last_failure = excluded.last_failure",
      key, r.failures, r.until, r.last_failure);
  // Only a new key grows the table, so only then is it trimmed.
  if (existed) return;

  // Records a day old count as none; so does everything older than the
  // newest THROTTLE_MAX_ROWS records (those of that one second stay). Both
  // are found through the index on the age, reading at most
  // THROTTLE_MAX_ROWS index entries.
  int64_t cutoff = now - THROTTLE_FORGET_AFTER + 1;  // a record this old counts as none
  SQLite::Statement nth =
      statement(db, "SELECT last_failure FROM throttle ORDER BY last_failure DESC LIMIT 1 OFFSET ?", THROTTLE_MAX_ROWS);
  if (nth.executeStep()) cutoff = std::max(cutoff, nth.getColumn(0).getInt64());
  // The budget's record goes only when it counts as none: a crowd of new
  // addresses must not wipe it.
  run(db,
      "DELETE FROM throttle WHERE rowid IN (SELECT rowid FROM throttle WHERE last_failure < ? "
      "AND (k <> ? OR last_failure <= ?) ORDER BY last_failure LIMIT ?)",
      cutoff, PIN_BUDGET_KEY, now - THROTTLE_FORGET_AFTER, PURGE_PER_SAVE);
}

void clear_throttle(Db& db, std::string_view key) { run(db, "DELETE FROM throttle WHERE k = ?", key); }

int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace lw
