#include "store/backup_check.hpp"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "base/fs_path.hpp"
#include "store/db.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

// Said to a person who picked some other file: what to pick instead.
const BadCandidate NOT_SQLITE{"라들휠 백업 파일이 아닙니다. ‘지금 백업 내려받기’로 받은 .db 파일을 고르세요"};
const BadCandidate DAMAGED{"손상된 데이터베이스 파일입니다"};
const BadCandidate FOREIGN{"라들휠의 데이터베이스가 아닙니다"};
const BadCandidate TOO_SLOW{"백업 파일을 검사하는 데 너무 오래 걸려 그만두었습니다"};

struct TableColumns {
  std::string_view table;
  std::initializer_list<std::string_view> columns;
};

// The columns every version of this system has written. The two category
// columns came later, and so did the guessing records; a file without them
// gets them empty.
const std::array<TableColumns, 9> TABLES{{
    {"settings", {"k", "v"}},
    {"sessions", {"token", "created"}},
    {"groups", {"id", "name", "code", "include_new", "exclude_week", "resp_threshold", "member_edit", "created"}},
    {"members", {"group_id", "uid", "nick", "role", "joined"}},
    {"restaurants", {"id", "group_id", "name", "kind", "memo", "active"}},
    {"spins", {"id", "group_id", "kind", "name", "d", "ts", "status", "by_uid"}},
    {"votes", {"spin_id", "uid", "vote"}},
    {"visits", {"id", "group_id", "kind", "name", "d", "spin_id", "changed_from"}},
    {"prefs", {"uid", "view"}},
}};
// Tables later versions added: a file without them restores without their rows.
constexpr std::array<std::string_view, 4> OPTIONAL_TABLES{"throttle", "attendance", "closed_days", "group_rules"};

// What the candidate's connection may do, far above any real file of this
// program (its longest value is a list memo) and far below what hurts: a
// value, a statement, an expression's depth, a table's width.
constexpr int MAX_VALUE_BYTES = 1 << 20;
constexpr int MAX_SQL_BYTES = 64 << 10;
constexpr int MAX_EXPR_DEPTH = 100;
constexpr int MAX_COLUMNS = 100;
constexpr int CACHE_KIB = 2048;
// The whole check and copy; a file that takes longer is refused.
constexpr auto TIME_BOUND = std::chrono::seconds(120);

bool has_sqlite_header(const std::string& path) {
  static const char MAGIC[16] = "SQLite format 3";  // with its closing NUL
  std::ifstream in(utf8_path(path), std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  return in.gcount() == 16 && std::memcmp(head, MAGIC, 16) == 0;
}

using Clock = std::chrono::steady_clock;

// Interrupts the connections' statements once the time bound has passed;
// stopped (and joined) before the connections close.
class Watchdog {
 public:
  Watchdog(std::vector<sqlite3*> dbs, Clock::time_point deadline) : dbs_(std::move(dbs)) {
    thread_ = std::thread([this, deadline] {
      std::unique_lock<std::mutex> lock(m_);
      if (cv_.wait_until(lock, deadline, [this] { return done_; })) return;
      fired_ = true;
      for (sqlite3* db : dbs_) sqlite3_interrupt(db);
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool fired() {
    std::lock_guard<std::mutex> lock(m_);
    return fired_;
  }

 private:
  std::vector<sqlite3*> dbs_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false, fired_ = false;
  std::thread thread_;
};

// The connection's guards: nothing in the file's schema may call a function
// with side effects or reach past these limits.
void guard(Db& db) {
  sqlite3* h = db.getHandle();
  sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_limit(h, SQLITE_LIMIT_LENGTH, MAX_VALUE_BYTES);
  sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, MAX_SQL_BYTES);
  sqlite3_limit(h, SQLITE_LIMIT_EXPR_DEPTH, MAX_EXPR_DEPTH);
  sqlite3_limit(h, SQLITE_LIMIT_COLUMN, MAX_COLUMNS);
  sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, 8);
  sqlite3_limit(h, SQLITE_LIMIT_COMPOUND_SELECT, 4);
  sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(h, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
  db.exec("PRAGMA cache_size = -" + std::to_string(CACHE_KIB));
}

// name -> (table, sql) of every index in db.
std::map<std::string, std::pair<std::string, std::string>> indexes_of(Db& db) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  SQLite::Statement q(db, "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL");
  while (q.executeStep()) out[q.getColumn(0).getString()] = {q.getColumn(1).getString(), q.getColumn(2).getString()};
  return out;
}

// Columns of a table, in order; generated or hidden ones make it foreign.
std::vector<std::string> columns_of(Db& db, std::string_view table) {
  std::vector<std::string> out;
  SQLite::Statement q = statement(db, "SELECT name, hidden FROM pragma_table_xinfo(?)", table);
  while (q.executeStep()) {
    if (q.getColumn(1).getInt() != 0) throw FOREIGN;
    out.push_back(q.getColumn(0).getString());
  }
  return out;
}

// Only tables and this program's own indexes; each of this program's tables
// with every column it has always written.
void check_schema(Db& cand, Db& fresh) {
  const auto ours = indexes_of(fresh);
  {
    SQLite::Statement q(cand, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (q.executeStep()) {
      const std::string type = q.getColumn(0).getString();
      const std::string name = q.getColumn(1).getString();
      const std::string sql = q.getColumn(3).getString();
      if (type == "table") {
        // A virtual table runs a module's code on every read.
        if (sql.compare(0, 14, "CREATE VIRTUAL") == 0) throw FOREIGN;
        continue;
      }
      if (type != "index") throw FOREIGN;
      // The key and UNIQUE indexes of a table have no text of their own.
      if (q.getColumn(3).isNull() && name.compare(0, 17, "sqlite_autoindex_") == 0) continue;
      auto it = ours.find(name);
      if (it == ours.end() || it->second != std::make_pair(q.getColumn(2).getString(), sql)) throw FOREIGN;
    }
  }
  for (const TableColumns& t : TABLES) {
    const std::vector<std::string> have = columns_of(cand, t.table);
    std::set<std::string, std::less<>> names(have.begin(), have.end());
    for (std::string_view c : t.columns)
      if (!names.count(c)) throw FOREIGN;
  }
}

// A statement of the engine's own: values go from one file's row to the
// other's without a copy of their own.
struct Raw {
  sqlite3_stmt* s = nullptr;
  Raw(Db& db, const std::string& sql) {
    if (sqlite3_prepare_v2(db.getHandle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw SQLite::Exception(db.getHandle());
  }
  ~Raw() { sqlite3_finalize(s); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
};

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The rows of one table: the columns both files have, each value as it is.
void copy_rows(Db& cand, Db& fresh, std::string_view table) {
  const std::vector<std::string> theirs = columns_of(cand, table);
  const std::set<std::string> have(theirs.begin(), theirs.end());
  std::string cols, marks;
  for (const std::string& c : columns_of(fresh, table)) {
    if (!have.count(c)) continue;
    cols += (cols.empty() ? "" : ", ") + quoted(c);
    marks += marks.empty() ? "?" : ", ?";
  }
  const std::string name = quoted(std::string(table));
  Raw read(cand, "SELECT " + cols + " FROM " + name);
  Raw write(fresh, "INSERT INTO " + name + " (" + cols + ") VALUES (" + marks + ")");
  const int n = sqlite3_column_count(read.s);
  int rc;
  while ((rc = sqlite3_step(read.s)) == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) sqlite3_bind_value(write.s, i + 1, sqlite3_column_value(read.s, i));
    if (sqlite3_step(write.s) != SQLITE_DONE) throw SQLite::Exception(fresh.getHandle());
    sqlite3_reset(write.s);
  }
  if (rc != SQLITE_DONE) throw SQLite::Exception(cand.getHandle());
}

// The candidate's AUTOINCREMENT counters, so that ids are not given again.
void copy_sequences(Db& cand, Db& fresh) {
  if (!has_table(cand, "sqlite_sequence")) return;
  SQLite::Statement read(cand, "SELECT name, seq FROM sqlite_sequence");
  SQLite::Statement raise(fresh, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
  SQLite::Statement add(fresh,
                        "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                        "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
  while (read.executeStep()) {
    if (read.getColumn(1).getType() != SQLITE_INTEGER) continue;
    const std::string name = read.getColumn(0).getString();
    if (name != "groups" && name != "restaurants" && name != "spins" && name != "visits") continue;
    for (SQLite::Statement* q : {&raise, &add}) {
      q->bind(1, name);
      q->bind(2, read.getColumn(1).getInt64());
      q->exec();
      q->reset();
    }
  }
}

// A failure of the disk or the machine, not of the file: it goes on as it
// is, so that the caller reports it (and a full disk can be retried).
bool not_the_files_fault(const SQLite::Exception& e) {
  switch (e.getErrorCode() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOMEM: return true;
    default: return false;
  }
}

}  // namespace

void rebuild_candidate(const std::string& candidate, const std::string& fresh) {
  if (!has_sqlite_header(candidate)) throw NOT_SQLITE;
  // Declared before the watchdog, so that they close after it has stopped.
  std::optional<Db> out, cand;
  std::optional<Watchdog> watchdog;
  try {
    init_db(fresh);
    out.emplace(open_db(fresh));
    // A private file until it replaces the database: no journal, no syncs
    // (the replacement reads it through the engine, not from the disk).
    out->exec("PRAGMA journal_mode = OFF");
    out->exec("PRAGMA synchronous = OFF");
    out->exec("PRAGMA foreign_keys = OFF");  // rows are taken as the file holds them
    out->exec("PRAGMA cache_size = -" + std::to_string(CACHE_KIB));

    cand.emplace(candidate, SQLite::OPEN_READONLY);
    guard(*cand);
    watchdog.emplace(std::vector<sqlite3*>{cand->getHandle(), out->getHandle()}, Clock::now() + TIME_BOUND);
    check_schema(*cand, *out);
    {
      SQLite::Statement check(*cand, "PRAGMA integrity_check(1)");
      if (!check.executeStep() || check.getColumn(0).getString() != "ok") throw DAMAGED;
    }
    out->exec("BEGIN");
    for (const TableColumns& t : TABLES) copy_rows(*cand, *out, t.table);
    for (std::string_view t : OPTIONAL_TABLES)
      if (has_table(*cand, t)) copy_rows(*cand, *out, t);
    copy_sequences(*cand, *out);
    out->exec("COMMIT");
  } catch (const SQLite::Exception& e) {
    if (watchdog && watchdog->fired()) throw TOO_SLOW;
    if (not_the_files_fault(e)) throw;
    // A row that breaks this program's keys: not a file it wrote.
    if ((e.getErrorCode() & 0xff) == SQLITE_CONSTRAINT) throw FOREIGN;
    // "file is not a database", "database disk image is malformed", ...
    throw DAMAGED;
  }
  watchdog.reset();
  cand.reset();
  out.reset();
  try {
    init_db(fresh);  // what start-up does to an older file's rows
  } catch (const SQLite::Exception& e) {
    if (not_the_files_fault(e)) throw;
    throw DAMAGED;
  }
}

}  // namespace lw
