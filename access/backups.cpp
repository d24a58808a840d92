// The administrator's copies of the database (see backups.hpp).
#include "access/backups.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "access/admin.hpp"
#include "access/rules.hpp"
#include "base/fs_path.hpp"
#include "base/random.hpp"
#include "http/api_error.hpp"
#include "store/backup.hpp"
#include "store/backup_auto.hpp"
#include "store/backup_check.hpp"
#include "store/copy_note.hpp"
#include "store/restore.hpp"

namespace lw {

namespace fs = std::filesystem;

namespace {

const ApiError NO_SUCH_COPY{400, "그런 백업이 없습니다"};

// A file of the request's own in backups/, gone with the object. Its name
// holds ".part", so start-up clears what a crash left.
class ScratchFile {
 public:
  ScratchFile(const std::string& dir, const char* what) {
    std::error_code ec;
    fs::create_directories(utf8_path(dir), ec);
    path_ = dir + "/." + what + "-" + strong_hex(8) + ".part";
  }
  ~ScratchFile() {
    std::error_code ec;
    fs::remove(utf8_path(path_), ec);
    fs::remove(utf8_path(path_ + "-journal"), ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(utf8_path(path), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("올린 파일을 저장하지 못했습니다");
}

// The valid session token the request carries, "" when none.
std::string own_session(Ctx& c, Db& db) {
  std::string token = session_token_in(c.cookie());
  if (token.empty()) return token;
  SQLite::Statement q(db, "SELECT 1 FROM sessions WHERE token = ?");
  q.bind(1, token);
  return q.executeStep() ? token : std::string();
}

}  // namespace

Reply api_admin_backup(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 볼 수 있습니다"};
  // The request's read transaction is the snapshot.
  Reply r;
  r.ctype = "application/vnd.sqlite3";
  r.body = snapshot_bytes(db);
  r.extra.emplace_back("Content-Disposition", "attachment; filename=\"ladlewheel-" + c.moment.today + ".db\"");
  return r;
}

Reply api_admin_backups(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 볼 수 있습니다"};
  const std::string dir = backups_dir(c.server.data_dir);
  JsonArray copies;
  for (const CopyInfo& info : list_copies(dir)) {
    copies.emplace_back(
        JsonObject{{"name", info.name},
                   {"time", info.time},
                   {"kind", std::string(kind_word(info.kind))},
                   {"size", info.size},
                   {"groups", info.groups ? Json(*info.groups) : Json()},
                   {"group", info.note ? Json(JsonObject{{"id", info.note->group_id}, {"name", info.note->group_name}})
                                       : Json()}});
  }
  Json failure;
  if (auto f = copy_failure(db)) failure = JsonObject{{"at", f->at}, {"message", f->message}};
  return ok_reply({{"backups", std::move(copies)},
                   {"dir", dir},
                   {"keep_daily", static_cast<int64_t>(KEEP_DAILY_DAYS)},
                   {"keep_actions", static_cast<int64_t>(KEEP_DESTRUCTIVE)},
                   {"failure", std::move(failure)}});
}

Reply api_admin_restore(Ctx& c) {
  std::string session;
  {
    Db db = open_db(c.server.db_path, c.server.busy_give_up);
    Tx read(db, TxKind::Read);
    if (!is_admin(c, db)) throw ApiError{403, "관리자만 되돌릴 수 있습니다"};
    session = own_session(c, db);
  }

  const std::string dir = backups_dir(c.server.data_dir);
  ScratchFile candidate(dir, "restore");
  const std::string name = c.query.get("name");
  if (!name.empty()) {
    // Only a copy's own name: no path reaches outside the folder.
    if (!parse_copy_name(name)) throw NO_SUCH_COPY;
    std::error_code ec;
    fs::copy_file(utf8_path(dir + "/" + name), utf8_path(candidate.path()), fs::copy_options::overwrite_existing, ec);
    if (ec) throw NO_SUCH_COPY;
  } else {
    if (c.req.body.empty()) throw ApiError{400, "되돌릴 백업 파일을 올려 주세요"};
    write_all(candidate.path(), c.req.body);
  }

  try {
    check_candidate(candidate.path());
  } catch (const BadCandidate& bad) {
    throw ApiError{400, bad.message};
  }
  // What a copy noted of itself is no part of the database it becomes.
  drop_copy_note(candidate.path());
  if (!session.empty()) {
    // The administrator who restores stays signed in, whatever sessions the
    // file holds.
    Db file(candidate.path(), SQLite::OPEN_READWRITE);
    SQLite::Statement keep(file, "INSERT OR IGNORE INTO sessions (token, created) VALUES (?, ?)");
    keep.bind(1, session);
    keep.bind(2, c.moment.now);
    keep.exec();
  }

  std::string kept = replace_database(c.server.db_path, candidate.path(), dir, local_now());
  return ok_reply({{"kept", kept}});
}

}  // namespace lw
