#include "store/db.hpp"

#include "store/file_in_use.hpp"
#include "store/statement.hpp"
#include "store/storage_error.hpp"
#include "store/tallies.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace lw {

namespace {

// Created in this order; the category columns come from the migration so that
// old and new files end with the same column layout.
const char* const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS settings (k TEXT PRIMARY KEY, v TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sessions (token TEXT PRIMARY KEY, created TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS groups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " code TEXT NOT NULL UNIQUE,"
    " include_new INTEGER NOT NULL DEFAULT 1,"
    " exclude_week INTEGER NOT NULL DEFAULT 1,"
    " resp_threshold INTEGER NOT NULL DEFAULT 3,"
    " member_edit INTEGER NOT NULL DEFAULT 1,"
    " created TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS members ("
    " group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,"
    " uid TEXT NOT NULL,"
    " nick TEXT NOT NULL,"
    " role TEXT NOT NULL DEFAULT 'member',"
    " joined TEXT NOT NULL,"
    " PRIMARY KEY (group_id, uid))",
    "CREATE TABLE IF NOT EXISTS restaurants ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " kind TEXT NOT NULL DEFAULT 'meal',"
    " memo TEXT NOT NULL DEFAULT '',"
    " active INTEGER NOT NULL DEFAULT 1,"
    " UNIQUE (group_id, kind, name))",
    "CREATE TABLE IF NOT EXISTS spins ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,"
    " kind TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " d TEXT NOT NULL,"
    " ts TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'open',"
    " by_uid TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS votes ("
    " spin_id INTEGER NOT NULL REFERENCES spins(id) ON DELETE CASCADE,"
    " uid TEXT NOT NULL,"
    " vote INTEGER NOT NULL,"
    " PRIMARY KEY (spin_id, uid))",
    "CREATE TABLE IF NOT EXISTS visits ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,"
    " kind TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " d TEXT NOT NULL,"
    " spin_id INTEGER,"
    " changed_from TEXT)",
    "CREATE TABLE IF NOT EXISTS prefs (uid TEXT PRIMARY KEY, view TEXT NOT NULL)",
    // The records that slow down guessing of PINs and join codes (see
    // access/throttle.hpp); nothing else reads them.
    "CREATE TABLE IF NOT EXISTS throttle ("
    " k TEXT PRIMARY KEY,"
    " failures INTEGER NOT NULL,"
    " until INTEGER NOT NULL,"
    " last_failure INTEGER NOT NULL)",
    // Who is coming to lunch: each member's latest answer of the day, in the
    // order of answering (seq). Only today's rows are read; older ones are
    // dropped on the next answer.
    "CREATE TABLE IF NOT EXISTS attendance ("
    " group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,"
    " d TEXT NOT NULL,"
    " uid TEXT NOT NULL,"
    " going INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " PRIMARY KEY (group_id, d, uid))",
    // The ISO weekdays (1 = Monday ... 7) on which a listed place is closed.
    "CREATE TABLE IF NOT EXISTS closed_days ("
    " restaurant_id INTEGER NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,"
    " day INTEGER NOT NULL,"
    " PRIMARY KEY (restaurant_id, day))",
    // A group's draw rules beyond its settings; a group without a row keeps
    // the defaults (no recent-days rule, no lunch time, no likes needed).
    "CREATE TABLE IF NOT EXISTS group_rules ("
    " group_id INTEGER PRIMARY KEY REFERENCES groups(id) ON DELETE CASCADE,"
    " recent_days INTEGER NOT NULL DEFAULT 0,"
    " lunch_at TEXT NOT NULL DEFAULT '',"
    " confirm_min_likes INTEGER NOT NULL DEFAULT 0)",
};

// Lookups every request makes, which would otherwise read the whole table:
// a visitor's groups, and a group's draws and visits (which grow every day).
// They hold no data of their own, so files without them read the same.
const char* const INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS members_by_uid ON members (uid)",
    "CREATE INDEX IF NOT EXISTS spins_by_group ON spins (group_id, kind, d)",
    "CREATE INDEX IF NOT EXISTS visits_by_group ON visits (group_id, kind, d)",
    // Visits and confirmations per place counted from the index alone (the
    // state's counts, the statistics), and a group's newest visits without
    // sorting its whole history.
    "CREATE INDEX IF NOT EXISTS visits_by_place ON visits (group_id, kind, name, spin_id)",
    "CREATE INDEX IF NOT EXISTS visits_newest ON visits (group_id, id)",
    // The statistics' figures per day: draws, and confirmations of every
    // group (the weeks of one group are a short range of it).
    "CREATE INDEX IF NOT EXISTS spins_by_day ON spins (d)",
    "CREATE INDEX IF NOT EXISTS visits_by_day ON visits (d, group_id, spin_id)",
    "CREATE INDEX IF NOT EXISTS throttle_by_age ON throttle (last_failure)",
};

bool has_column(Db& db, const std::string& table, const std::string& column) {
  SQLite::Statement q = statement(db, "SELECT name FROM pragma_table_info(?)", table);
  while (q.executeStep())
    if (q.getColumn(0).getString() == column) return true;
  return false;
}

// Whether this thread's transaction holds the write lock: its waits are
// then a commit waiting for readers to leave, and everyone else waits for it.
thread_local bool holds_write_lock = false;

// SQLite's own busy wait backs off to 100 ms sleeps, so a writer queued
// behind a short transaction waits far longer than the lock is held. This
// one looks again every millisecond, and every 50 µs while this thread
// holds the write lock; looking more often than that when many wait would
// spend the CPUs the lock holder needs. Same give-up time. SQLite calls it
// in the thread that runs the statement, with tries counting from 0 for
// each wait; its argument carries the give-up time in milliseconds.
int retry_soon(void* give_up_ms, int tries) {
  thread_local std::chrono::steady_clock::time_point started;
  auto now = std::chrono::steady_clock::now();
  if (tries == 0) started = now;
  if (now - started >= std::chrono::milliseconds(reinterpret_cast<intptr_t>(give_up_ms))) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(holds_write_lock ? 50 : 1000));
  return 1;
}

}  // namespace

namespace {
// The connection, or FileInUse when another program keeps the file to itself.
Db open_connection(const std::string& path) {
  try {
    return Db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  } catch (const SQLite::Exception& e) {
    if ((e.getErrorCode() & 0xff) == SQLITE_CANTOPEN && held_exclusively_elsewhere(path)) throw FileInUse();
    throw;
  }
}
}  // namespace

bool has_table(Db& db, std::string_view table) {
  SQLite::Statement q = statement(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", table);
  return q.executeStep();
}

Db open_db(const std::string& path, std::chrono::milliseconds give_up) {
  Db db = open_connection(path);
  // The time rides in the handler's argument, so no storage has to outlive
  // the connection.
  sqlite3_busy_handler(db.getHandle(), &retry_soon, reinterpret_cast<void*>(static_cast<intptr_t>(give_up.count())));
  // The same switch as PRAGMA foreign_keys = ON, without a statement to parse.
  sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
  return db;
}

void init_db(const std::string& path) {
  Db db = open_db(path);
  for (const char* sql : SCHEMA) db.exec(sql);
  for (const char* table : {"restaurants", "spins"})
    if (!has_column(db, table, "category"))
      db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN category TEXT NOT NULL DEFAULT ''");
  for (const char* sql : INDEXES) db.exec(sql);
  create_tally_tables(db);
  // Older files kept the PIN records among the settings; they lasted a day
  // at most and are dropped rather than carried over. Looked for first: a
  // current file on a data folder that cannot be written still opens (the
  // launcher then says so), where a DELETE would need the write lock.
  const char* const OLD_PIN_RECORDS = "FROM settings WHERE k >= 'login_fail:' AND k < 'login_fail;'";
  if (db.execAndGet(std::string("SELECT count(*) ") + OLD_PIN_RECORDS).getInt() > 0)
    db.exec(std::string("DELETE ") + OLD_PIN_RECORDS);
  // Sessions are kept as the digests of their tokens. Older files held the
  // tokens themselves, in a file others could often read, so those sessions
  // end here (their browsers log in with the PIN again) rather than live on
  // under a digest of a token that may be known.
  const char* const CLEAR_SESSIONS = "FROM sessions WHERE length(token) <> 64 OR token GLOB '*[^0-9a-f]*'";
  if (db.execAndGet(std::string("SELECT count(*) ") + CLEAR_SESSIONS).getInt() > 0)
    db.exec(std::string("DELETE ") + CLEAR_SESSIONS);
  // Counted again when another program wrote draws or visits without them
  // (an older build); a file whose counts agree is only read. A file that
  // cannot be written keeps its old counts, which the statistics then see
  // are not the rows' and do without.
  try {
    settle_tallies(db);
  } catch (const SQLite::Exception& e) {
    if ((e.getErrorCode() & 0xff) != SQLITE_READONLY) throw;
  }
}

Tx::Tx(Db& db, TxKind kind) : db_(db) {
  if (kind == TxKind::Write) {
    // A new connection reads and parses the schema at its first statement;
    // doing that before taking the write lock keeps the lock's hold short.
    db_.exec("SELECT 1 FROM settings LIMIT 0");
    db_.exec("BEGIN IMMEDIATE");
    holds_write_lock = true;
  } else {
    db_.exec("BEGIN DEFERRED");
  }
}

Tx::~Tx() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
      // The connection is dropped right after; SQLite discards the writes then.
    }
  }
  holds_write_lock = false;  // committed or rolled back, the lock is gone
}

void Tx::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace lw
