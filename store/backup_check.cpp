#include "store/backup_check.hpp"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string_view>

#include "base/fs_path.hpp"
#include "store/db.hpp"

namespace lw {

namespace {

// Said to a person who picked some other file: what to pick instead.
const BadCandidate NOT_SQLITE{"라들휠 백업 파일이 아닙니다. ‘지금 백업 내려받기’로 받은 .db 파일을 고르세요"};
const BadCandidate DAMAGED{"손상된 데이터베이스 파일입니다"};
const BadCandidate FOREIGN{"라들휠의 데이터베이스가 아닙니다"};

struct TableColumns {
  std::string_view table;
  std::initializer_list<std::string_view> columns;
};

// The columns every version of this system has written. The two category
// columns came later; start-up adds them to older files.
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

bool has_sqlite_header(const std::string& path) {
  static const char MAGIC[16] = "SQLite format 3";  // with its closing NUL
  std::ifstream in(utf8_path(path), std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  return in.gcount() == 16 && std::memcmp(head, MAGIC, 16) == 0;
}

void check_layout(Db& db) {
  {
    SQLite::Statement objects(db, "SELECT type FROM sqlite_schema WHERE type NOT IN ('table', 'index')");
    if (objects.executeStep()) throw FOREIGN;
  }
  for (const TableColumns& t : TABLES) {
    std::set<std::string, std::less<>> have;
    SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?)");
    q.bind(1, std::string(t.table));
    while (q.executeStep()) have.insert(q.getColumn(0).getString());
    for (std::string_view c : t.columns)
      if (!have.count(c)) throw FOREIGN;
  }
}

}  // namespace

void check_candidate(const std::string& path) {
  if (!has_sqlite_header(path)) throw NOT_SQLITE;
  try {
    Db db(path, SQLite::OPEN_READWRITE);
    // Nothing in the file's schema may call functions with side effects.
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    {
      SQLite::Statement check(db, "PRAGMA integrity_check");
      if (!check.executeStep() || check.getColumn(0).getString() != "ok") throw DAMAGED;
    }
    check_layout(db);
    // A file written in WAL mode would turn the database into one when its
    // pages are copied over.
    db.exec("PRAGMA journal_mode = DELETE");
  } catch (const SQLite::Exception&) {
    // "file is not a database", "database disk image is malformed", ...
    throw DAMAGED;
  }
  try {
    init_db(path);
  } catch (const SQLite::Exception&) {
    throw DAMAGED;
  }
}

}  // namespace lw
