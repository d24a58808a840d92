#include "store/restore.hpp"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "base/fs_path.hpp"
#include "store/backup.hpp"
#include "store/db.hpp"
#include "store/storage_error.hpp"

namespace lw {

namespace {

// How often the replacement starts over because another request committed
// between the copy and the replacement's lock. Each try is short, so only
// a storm of writes spends them all.
constexpr int TRIES = 50;
constexpr auto LOCK_WAIT = std::chrono::seconds(10);

int64_t data_version(Db& db) {
  int v = 0;
  sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_DATA_VERSION, &v);
  return v;
}

// A step of the backup, looking again while another connection holds a lock.
int step(sqlite3_backup* b, int pages) {
  const auto started = std::chrono::steady_clock::now();
  int rc;
  while ((rc = sqlite3_backup_step(b, pages)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() - started > LOCK_WAIT) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return rc;
}

}  // namespace

std::string replace_database(const std::string& db_path, const std::string& candidate_path, const std::string& dir,
                             const LocalTime& at, std::string* no_room) {
  Db source(candidate_path, SQLite::OPEN_READONLY);
  Db live = open_db(db_path);
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    // The copy is taken while this connection holds the write lock, so it
    // holds every write acknowledged so far.
    live.exec("BEGIN IMMEDIATE");
    std::string kept;
    try {
      kept = make_copy(db_path, dir, CopyKind::Restore, at);
    } catch (const std::exception& e) {
      if (!no_room || !is_disk_full(e)) {
        live.exec("ROLLBACK");
        throw;
      }
      *no_room = storage_problem(e);
    }
    live.exec("COMMIT");
    const int64_t seen = data_version(live);

    // The backup API takes the write lock of its own; no transaction of the
    // connection may be open then. Between the two locks another request
    // may commit: the data version then moves, the copy misses that write,
    // and the replacement starts over with a fresh copy.
    sqlite3_backup* b = sqlite3_backup_init(live.getHandle(), "main", source.getHandle(), "main");
    if (!b) throw std::runtime_error(sqlite3_errmsg(live.getHandle()));
    int rc = step(b, 0);  // locks the database, copies nothing yet
    if (rc == SQLITE_OK && data_version(live) == seen)
      rc = step(b, -1);
    else if (rc == SQLITE_OK)
      rc = SQLITE_BUSY;  // moved on: try again
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) {
      prune_copies(dir, db_path);
      return kept;
    }
    // A copy that misses a write is no copy of what was replaced; it must
    // not push an older action's copy out either.
    std::error_code ec;
    if (!kept.empty()) std::filesystem::remove(utf8_path(dir + "/" + kept), ec);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) throw SQLite::Exception(sqlite3_errstr(rc), rc);
  }
  throw std::runtime_error("다른 요청이 계속 기록하고 있어 되돌리지 못했습니다");
}

}  // namespace lw
