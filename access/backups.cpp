// The administrator's copies of the database (see backups.hpp).
#include "access/backups.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "access/admin.hpp"
#include "access/session_cookie.hpp"
#include "access/sessions.hpp"
#include "base/fs_path.hpp"
#include "base/random.hpp"
#include "http/api_error.hpp"
#include "store/backup.hpp"
#include "store/backup_auto.hpp"
#include "store/backup_check.hpp"
#include "store/disk_reserve.hpp"
#include "store/restore.hpp"

namespace lw {

namespace fs = std::filesystem;

namespace {

// Answers three administrator requests: download a snapshot, list the stored copies, and replace
// the live database. The first two work on the connection they are given, while a restore opens
// its own and closes it before the replacement. Restored bytes, from a named copy or the request
// body, first go into a scratch file, which is checked, given the caller's session row and only
// then handed to replace_database. A refusal on the way therefore leaves the live database as it
// was.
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
    for (const char* side : {"-journal", "-wal", "-shm"}) fs::remove(utf8_path(path_ + side), ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The uploaded file as it came, except that one kept in WAL mode is marked
// as a rollback-journal file: its log did not come with it, and only read
// that way does it open read-only without one.
void write_candidate(const std::string& path, const std::string& bytes) {
  std::ofstream out(utf8_path(path), std::ios::binary);
  constexpr size_t MODE_AT = 18;  // the header's write and read version bytes
  if (bytes.size() > MODE_AT + 2 && bytes[MODE_AT] == 2 && bytes[MODE_AT + 1] == 2) {
    out.write(bytes.data(), MODE_AT);
    out.write("\x01\x01", 2);
    out.write(bytes.data() + MODE_AT + 2, static_cast<std::streamsize>(bytes.size() - MODE_AT - 2));
  } else {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  out.close();
  if (!out) {
    // The stream does not say why; a disk without room for the file does.
    const std::optional<int64_t> free = free_bytes(path_utf8(utf8_path(path).parent_path()));
    if (free && *free < static_cast<int64_t>(bytes.size()))
      throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
    throw std::runtime_error("올린 파일을 저장하지 못했습니다");
  }
}

// The valid session token the request carries, "" when none.
std::string own_session(Ctx& c, Db& db) {
  std::string token = session_token_in(c.cookie());
  return session_exists(db, token) ? token : std::string();
}

}  // namespace

Reply api_admin_backup(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 볼 수 있습니다"};
  // The request's read transaction is the snapshot. It is written to a file
  // of its own, which the reply sends from disk and removes when sent.
  const std::string dir = backups_dir(c.server.data_dir);
  std::error_code ec;
  fs::create_directories(utf8_path(dir), ec);
  const std::string path = dir + "/.download-" + strong_hex(8) + ".part";
  auto file = std::make_shared<ReplyFile>(path, 0, true);
  copy_database(db, path);
  const auto size = fs::file_size(utf8_path(path), ec);
  if (ec) throw std::system_error(ec);
  file->size = static_cast<int64_t>(size);
  Reply r;
  r.ctype = "application/vnd.sqlite3";
  r.file = std::move(file);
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
                   {"dir", shown_path(dir)},
                   {"keep_daily", static_cast<int64_t>(KEEP_DAILY_DAYS)},
                   {"keep_actions", static_cast<int64_t>(KEEP_DESTRUCTIVE)},
                   {"failure", std::move(failure)}});
}

void require_restore_right(Ctx& c) {
  Db db = open_db(c.server.db_path, c.server.busy_give_up);
  Tx read(db, TxKind::Read);
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 되돌릴 수 있습니다"};
}

Reply api_admin_restore(Ctx& c) {
  std::string session;
  {
    // Asked again: the right may have ended while the body came in.
    Db db = open_db(c.server.db_path, c.server.busy_give_up);
    Tx read(db, TxKind::Read);
    if (!is_admin(c, db)) throw ApiError{403, "관리자만 되돌릴 수 있습니다"};
    session = own_session(c, db);
  }

  const std::string dir = backups_dir(c.server.data_dir);
  // The file is only read; what replaces the database is a fresh file of
  // this program's own schema holding its rows.
  std::optional<ScratchFile> upload;
  std::string candidate;
  const std::string name = c.query.get("name");
  if (!name.empty()) {
    // Only a copy's own name: no path reaches outside the folder.
    std::error_code ec;
    if (!parse_copy_name(name) || !fs::is_regular_file(utf8_path(dir + "/" + name), ec)) throw NO_SUCH_COPY;
    candidate = dir + "/" + name;
  } else {
    if (c.req.body.empty()) throw ApiError{400, "되돌릴 백업 파일을 올려 주세요"};
    upload.emplace(dir, "restore");
    write_candidate(upload->path(), c.req.body);
    candidate = upload->path();
  }
  ScratchFile fresh(dir, "rebuilt");
  try {
    rebuild_candidate(candidate, fresh.path());
  } catch (const BadCandidate& bad) {
    throw ApiError{400, bad.message};
  }
  upload.reset();  // its room on the disk is the replacement's
  if (!session.empty()) {
    // The administrator who restores stays signed in, whatever sessions the
    // file holds.
    Db file = open_db(fresh.path());
    add_session(file, session, c.moment.now);
  }

  // On a full disk the administrator may still go back: without the copy of
  // the state before, which the reply says.
  std::string no_room;
  std::string kept = replace_database(c.server.db_path, fresh.path(), dir, c.server.env.clock->now(), &no_room);
  if (kept.empty()) return ok_reply({{"kept", Json()}, {"copy_error", no_room}});
  return ok_reply({{"kept", kept}});
}

}  // namespace lw
