#include "store/backup_auto.hpp"

#include <cstdio>

#include "base/text.hpp"
#include "base/fs_path.hpp"
#include "store/backup.hpp"
#include "store/disk_reserve.hpp"
#include "store/settings.hpp"
#include "store/storage_error.hpp"

namespace lw {

namespace {

// Minutes since 1970-01-01 of a timestamp text's date and minute; -1 when
// it has none.
int64_t minute_number(const std::string& ts) {
  int y, mo, d, h, mi;
  if (std::sscanf(ts.c_str(), "%4d-%2d-%2dT%2d:%2d", &y, &mo, &d, &h, &mi) != 5) return -1;
  // Days from the civil date (proleptic Gregorian).
  y -= mo <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return (days * 24 + h) * 60 + mi;
}

int64_t group_count(const std::string& db_path) {
  Db db = open_db(db_path);
  return db.execAndGet("SELECT COUNT(*) FROM groups").getInt64();
}

void run_copy(const WallClock& clock, const std::string& db_path, const std::string& dir) {
  const LocalTime at = clock.now();
  std::string failure, detail;
  try {
    take_copy(db_path, dir, CopyKind::Daily, at);
  } catch (const std::exception& e) {
    failure = copy_problem(e, dir);
    detail = e.what();
  }
  // The clean-up's reserve grows with the database, as room allows.
  ensure_reserve(path_utf8(utf8_path(db_path).parent_path()), db_path);
  try {
    Db db = open_db(db_path);
    // Only a change takes the write lock.
    if (!failure.empty() || copy_failure(db)) {
      WriteTx tx(db);
      if (failure.empty())
        clear_copy_failure(db);
      else
        record_copy_failure(db, failure, at, detail);
      tx.commit();
    }
  } catch (const std::exception& e) {
    // The database itself cannot take the record: stderr is all there is.
    const std::string line = failure.empty() ? console_problem(e) : failure + " (" + detail + ")";
    std::fprintf(stderr, "자동 백업 실패: %s\n", line.c_str());
  }
}

}  // namespace

bool start_background_copy(const Env& env, const std::string& db_path, const std::string& dir) {
  // The copy holds the clock it reads, not the server that started it.
  return env.copier->start([clock = env.clock, db_path, dir] { run_copy(*clock, db_path, dir); });
}

void start_startup_copy(const Env& env, const std::string& db_path, const std::string& dir) {
  remove_partial_copies(dir);
  try {
    // A database without groups holds nothing to lose yet.
    if (group_count(db_path) == 0) return;
  } catch (const std::exception&) {
    // The copy then says what is wrong with the file.
  }
  start_background_copy(env, db_path, dir);
}

void copy_if_first_write_today(const Env& env, const std::string& db_path, const std::string& dir, const Moment& now) {
  if (env.copier->busy() || has_daily_copy(dir, now.today)) return;
  try {
    Db db = open_db(db_path);
    if (auto f = copy_failure(db)) {
      int64_t failed = minute_number(f->at);
      if (failed >= 0 && minute_number(now.now) - failed < RETRY_MINUTES) return;
    }
  } catch (const std::exception&) {
    // Unreadable now: the copy reports what is wrong.
  }
  start_background_copy(env, db_path, dir);
}

void record_copy_failure(Db& db, const std::string& message, const LocalTime& at, const std::string& detail) {
  if (get_set(db, "backup_error") != message) {
    // The system's own text comes in the PC's code page on Windows: only
    // UTF-8 reaches the console line.
    const std::string tail = detail.empty() ? "" : " (" + (valid_utf8(detail) ? detail : "시스템 오류") + ")";
    std::fprintf(stderr, "자동 백업 실패: %s%s\n", message.c_str(), tail.c_str());
  }
  put_set(db, "backup_error", message);
  put_set(db, "backup_error_at", timestamp_text(at));
}

void clear_copy_failure(Db& db) { db.exec("DELETE FROM settings WHERE k IN ('backup_error', 'backup_error_at')"); }

std::optional<CopyFailure> copy_failure(Db& db) {
  std::string message = get_set(db, "backup_error");
  if (message.empty()) return std::nullopt;
  return CopyFailure{get_set(db, "backup_error_at"), message};
}

}  // namespace lw
