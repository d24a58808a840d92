#include "store/backup.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/fs_path.hpp"
#include "store/disk_reserve.hpp"

namespace lw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PREFIX = "ladlewheel-";
constexpr std::string_view SUFFIX = ".db";

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Oldest first: by day, minute, then the order within the minute.
auto order_key(const CopyName& n) { return std::tie(n.day, n.hhmm, n.n); }

// Pads to two digits, 9 to "09": the parser expects fixed positions and the sorting compares these
// texts, so an unpadded hour would break both.
std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

int64_t file_bytes(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(utf8_path(path), ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

// How long a copy waits for a lock another connection holds; the same as a
// request's statements.
constexpr auto LOCK_WAIT = std::chrono::seconds(10);

}  // namespace

std::string backups_dir(const std::string& data_dir) { return data_dir + "/backups"; }

std::string_view kind_word(CopyKind kind) {
  switch (kind) {
    case CopyKind::Daily: return "daily";
    case CopyKind::Delgroup: return "delgroup";
    case CopyKind::Restore: return "restore";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new kind is left out.
  return "daily";
}

// Kind Delgroup with n 2 gives "ladlewheel-2026-12-21T0930-delgroup-2.db"; a first daily copy has
// neither addition. parse_copy_name must accept each form built here, or such copies would be
// neither listed nor pruned.
std::string copy_file_name(const CopyName& name) {
  std::string out = std::string(PREFIX) + name.day + "T" + name.hhmm;
  if (name.kind != CopyKind::Daily) out += "-" + std::string(kind_word(name.kind));
  if (name.n > 1) out += "-" + std::to_string(name.n);
  return out + std::string(SUFFIX);
}

std::optional<CopyName> parse_copy_name(std::string_view s) {
  // The length test comes first because the unsigned subtractions here and below would wrap around
  // on a shorter name.
  if (s.size() < PREFIX.size() + SUFFIX.size() || s.substr(0, PREFIX.size()) != PREFIX ||
      s.substr(s.size() - SUFFIX.size()) != SUFFIX)
    return std::nullopt;
  s = s.substr(PREFIX.size(), s.size() - PREFIX.size() - SUFFIX.size());
  // YYYY-MM-DDTHHMM
  if (s.size() < 15 || s[4] != '-' || s[7] != '-' || s[10] != 'T') return std::nullopt;
  CopyName n;
  n.day = std::string(s.substr(0, 10));
  n.hhmm = std::string(s.substr(11, 4));
  if (!all_digits(s.substr(0, 4)) || !all_digits(s.substr(5, 2)) || !all_digits(s.substr(8, 2)) || !all_digits(n.hhmm))
    return std::nullopt;
  s.remove_prefix(15);
  // Daily has no tag, so n.kind keeps its default when neither tag matches, and whatever is left
  // is then read as a number.
  for (CopyKind k : {CopyKind::Delgroup, CopyKind::Restore}) {
    std::string tag = "-" + std::string(kind_word(k));
    if (s.substr(0, tag.size()) == tag) {
      n.kind = k;
      s.remove_prefix(tag.size());
      break;
    }
  }
  if (!s.empty()) {
    // "-N" with N from 2, without leading zeros.
    if (s[0] != '-' || !all_digits(s.substr(1)) || s[1] == '0' || s.size() > 6) return std::nullopt;
    // At most five digits are left here, so the value cannot exceed 99999 and stoi cannot
    // overflow.
    n.n = std::stoi(std::string(s.substr(1)));
    // "-1" is refused because copy_file_name leaves out the number of a first copy: each copy has
    // one spelling.
    if (n.n < 2) return std::nullopt;
  }
  return n;
}

std::vector<std::string> names_past_retention(const std::vector<std::string>& names) {
  std::vector<std::pair<CopyName, std::string>> daily, destructive;
  for (const std::string& name : names) {
    auto n = parse_copy_name(name);
    if (!n) continue;
    (n->kind == CopyKind::Daily ? daily : destructive).emplace_back(*n, name);
  }
  auto newest_first = [](const auto& a, const auto& b) { return order_key(a.first) > order_key(b.first); };
  std::sort(daily.begin(), daily.end(), newest_first);
  std::sort(destructive.begin(), destructive.end(), newest_first);

  std::vector<std::string> gone;
  // The newest of each day is the day's copy; the first KEEP_DAILY_DAYS days stay.
  std::vector<std::string> days_kept;
  // Runs from newest to oldest, so copies of one day are adjacent and comparing with the last kept
  // day is enough. Of copies at 1200 and 0930 on one day, 1200 comes first and stays, 0930 goes.
  // Once 14 days are kept, everything older goes; days without a copy use up no place.
  for (const auto& [n, name] : daily) {
    bool day_seen = !days_kept.empty() && days_kept.back() == n.day;
    if (!day_seen && days_kept.size() < KEEP_DAILY_DAYS) {
      days_kept.push_back(n.day);
      continue;
    }
    gone.push_back(name);
  }
  // Both destructive kinds share the seven places; with seven copies or fewer the loop does not
  // run.
  for (size_t i = KEEP_DESTRUCTIVE; i < destructive.size(); ++i) gone.push_back(destructive[i].second);
  return gone;
}

std::vector<std::string> names_past_retention(const std::vector<CopyFile>& files, const DiskBounds& bounds) {
  std::vector<std::string> names;
  for (const CopyFile& f : files) names.push_back(f.name);
  std::vector<std::string> gone = names_past_retention(names);
  const std::set<std::string> counted_out(gone.begin(), gone.end());

  std::vector<std::pair<CopyName, const CopyFile*>> kept;  // oldest first
  int64_t total = 0;
  for (const CopyFile& f : files) {
    auto n = parse_copy_name(f.name);
    if (!n || counted_out.count(f.name)) continue;
    kept.emplace_back(*n, &f);
    total += f.size;
  }
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return order_key(a.first) < order_key(b.first); });
  std::set<const CopyFile*> newest;  // of each kind
  for (CopyKind k : {CopyKind::Daily, CopyKind::Delgroup, CopyKind::Restore})
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      if (it->first.kind == k) {
        newest.insert(it->second);
        break;
      }
  int64_t free = bounds.free;
  for (const auto& [n, f] : kept) {
    if (total <= bounds.max_total && free >= bounds.free_floor) break;
    if (newest.count(f)) continue;
    gone.push_back(f->name);
    total -= f->size;
    free = free > INT64_MAX - f->size ? INT64_MAX : free + f->size;
  }
  return gone;
}

namespace {

// Pages per backup step: the copy's memory is these pages and the two
// connections' small caches, whatever the database's size.
constexpr int STEP_PAGES = 64;
// The copy's own page cache, in KiB (a negative cache_size).
constexpr int COPY_CACHE_KIB = 1024;

// A step of the backup, looking again while another connection holds a lock.
int backup_step(sqlite3_backup* b, int pages) {
  const auto started = std::chrono::steady_clock::now();
  int rc;
  while ((rc = sqlite3_backup_step(b, pages)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() - started > LOCK_WAIT) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return rc;
}

// Holds a read transaction on src for the copy unless src is in one
// already: no other connection can then commit, so a copy of many small
// steps never has to start over, and it is one consistent state.
class ReadLock {
 public:
  explicit ReadLock(Db& db) : db_(db), own_(sqlite3_get_autocommit(db.getHandle()) != 0) {
    if (!own_) return;
    db_.exec("BEGIN DEFERRED");
    try {
      db_.exec("SELECT count(*) FROM sqlite_schema");  // takes the shared lock now
    } catch (...) {
      db_.exec("ROLLBACK");
      throw;
    }
  }
  ~ReadLock() {
    if (!own_) return;
    try {
      db_.exec("COMMIT");
    } catch (...) {
      // A read transaction has nothing to lose; the connection drops it.
    }
  }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  Db& db_;
  bool own_;
};

// Writes src's pages into the new file at path, a few at a time: neither
// side holds more than its small cache. The file is written without a
// journal and without syncs (it is no database until it is renamed), and
// synced once at the end, after src's read lock is gone.
void backup_into_file(Db& src, const std::string& path) {
  Db out(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  out.exec("PRAGMA journal_mode = OFF");
  out.exec("PRAGMA synchronous = OFF");
  out.exec("PRAGMA cache_size = -" + std::to_string(COPY_CACHE_KIB));
  {
    ReadLock lock(src);
    sqlite3_backup* b = sqlite3_backup_init(out.getHandle(), "main", src.getHandle(), "main");
    if (!b) fail(sqlite3_errmsg(out.getHandle()));
    int rc;
    while ((rc = backup_step(b, STEP_PAGES)) == SQLITE_OK) {
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw SQLite::Exception(sqlite3_errstr(rc), rc);
  }
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(out.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
      file->pMethods) {
    const int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) throw SQLite::Exception(sqlite3_errstr(rc), rc);
  }
}

}  // namespace

void copy_database(Db& src, const std::string& dest) {
  const std::string part = dest + ".part";
  std::error_code ec;
  fs::remove(utf8_path(part), ec);
  fs::remove(utf8_path(part + "-journal"), ec);
  try {
    backup_into_file(src, part);
  } catch (...) {
    fs::remove(utf8_path(part), ec);
    throw;
  }
  fs::rename(utf8_path(part), utf8_path(dest), ec);
  if (ec) {
    fs::remove(utf8_path(part), ec);
    throw std::system_error(ec, "백업 파일의 이름을 바꾸지 못했습니다");
  }
}

std::string make_copy(const std::string& db_path, const std::string& dir, CopyKind kind, const LocalTime& at) {
  std::error_code ec;
  fs::create_directories(utf8_path(dir), ec);
  if (ec) throw std::system_error(ec, "백업 폴더를 만들지 못했습니다");

  CopyName n{day_text(at), two(at.hour) + two(at.minute), kind, 1};
  // A daily copy of the same minute is the same day's copy again; any other
  // kind keeps every action's copy.
  if (kind != CopyKind::Daily)
    while (fs::exists(utf8_path(dir + "/" + copy_file_name(n)), ec)) ++n.n;
  const std::string name = copy_file_name(n);
  // A copy as large as the database must leave the floor free; on a disk
  // that cannot say, the copy's own write finds out.
  const std::optional<int64_t> free = free_bytes(dir);
  if (free && *free < file_bytes(db_path) + FREE_FLOOR)
    throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
  Db src = open_db(db_path);
  copy_database(src, dir + "/" + name);
  return name;
}

void prune_copies(const std::string& dir, const std::string& db_path) {
  std::error_code ec;
  std::vector<CopyFile> files;
  for (const auto& e : fs::directory_iterator(utf8_path(dir), ec)) {
    std::error_code size_ec;
    const auto size = e.file_size(size_ec);
    files.push_back({path_utf8(e.path().filename()), size_ec ? 0 : static_cast<int64_t>(size)});
  }
  DiskBounds bounds;
  bounds.max_total = std::max(KEEP_TIMES_DATABASE * file_bytes(db_path), KEEP_BYTES_ANYWAY);
  bounds.free = free_bytes(dir).value_or(INT64_MAX);
  bounds.free_floor = FREE_FLOOR;
  for (const std::string& old : names_past_retention(files, bounds)) fs::remove(utf8_path(dir + "/" + old), ec);
}

std::string take_copy(const std::string& db_path, const std::string& dir, CopyKind kind, const LocalTime& at) {
  std::string name = make_copy(db_path, dir, kind, at);
  prune_copies(dir, db_path);
  return name;
}

bool has_daily_copy(const std::string& dir, std::string_view day) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(utf8_path(dir), ec)) {
    auto n = parse_copy_name(path_utf8(e.path().filename()));
    if (n && n->kind == CopyKind::Daily && n->day == day) return true;
  }
  return false;
}

std::vector<CopyInfo> list_copies(const std::string& dir) {
  struct Found {
    CopyName name;
    fs::file_time_type written;  // orders copies of one minute
    CopyInfo info;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(utf8_path(dir), ec)) {
    std::string name = path_utf8(e.path().filename());
    auto n = parse_copy_name(name);
    if (!n || !e.is_regular_file(ec)) continue;
    CopyInfo info;
    info.name = name;
    info.time = n->day + "T" + n->hhmm.substr(0, 2) + ":" + n->hhmm.substr(2, 2);
    info.kind = n->kind;
    info.size = static_cast<int64_t>(e.file_size(ec));
    try {
      Db db(dir + "/" + name, SQLite::OPEN_READONLY);
      info.groups = db.execAndGet("SELECT COUNT(*) FROM groups").getInt64();
      info.note = read_copy_note(db);
    } catch (const std::exception&) {
      info.groups.reset();
    }
    found.push_back({*n, e.last_write_time(ec), std::move(info)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.name.day, a.name.hhmm, a.written, a.name.n) >
           std::tie(b.name.day, b.name.hhmm, b.written, b.name.n);
  });
  std::vector<CopyInfo> out;
  for (Found& f : found) out.push_back(std::move(f.info));
  return out;
}

void remove_partial_copies(const std::string& dir) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (const auto& e : fs::directory_iterator(utf8_path(dir), ec)) {
    std::string name = path_utf8(e.path().filename());
    // Looks anywhere in the name, so "x.db.part-journal" is removed as well as "x.db.part".
    if (name.find(".part") != std::string::npos) stale.push_back(e.path());
  }
  for (const fs::path& p : stale) fs::remove(p, ec);
}

}  // namespace lw
