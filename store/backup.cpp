#include "store/backup.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/fs_path.hpp"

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

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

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
  return "daily";
}

std::string copy_file_name(const CopyName& name) {
  std::string out = std::string(PREFIX) + name.day + "T" + name.hhmm;
  if (name.kind != CopyKind::Daily) out += "-" + std::string(kind_word(name.kind));
  if (name.n > 1) out += "-" + std::to_string(name.n);
  return out + std::string(SUFFIX);
}

std::optional<CopyName> parse_copy_name(std::string_view s) {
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
    n.n = std::stoi(std::string(s.substr(1)));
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
  for (const auto& [n, name] : daily) {
    bool day_seen = !days_kept.empty() && days_kept.back() == n.day;
    if (!day_seen && days_kept.size() < KEEP_DAILY_DAYS) {
      days_kept.push_back(n.day);
      continue;
    }
    gone.push_back(name);
  }
  for (size_t i = KEEP_DESTRUCTIVE; i < destructive.size(); ++i) gone.push_back(destructive[i].second);
  return gone;
}

namespace {

// Copies every page of src's main database into dest's in one step: a copy
// in several steps starts over whenever another connection commits, which
// under steady writes may never end.
void run_backup(Db& dest, Db& src) {
  sqlite3_backup* b = sqlite3_backup_init(dest.getHandle(), "main", src.getHandle(), "main");
  if (!b) fail(sqlite3_errmsg(dest.getHandle()));
  const auto started = std::chrono::steady_clock::now();
  int rc;
  while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() - started > LOCK_WAIT) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) fail(sqlite3_errstr(rc));
}

// src's state in memory. The read lock on src, which makes every writer's
// commit wait, is held only while pages are copied in memory, not while a
// file is written and synced.
Db to_memory(Db& src) {
  Db mem(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // An in-memory database takes pages of its own size only.
  mem.exec("PRAGMA page_size = " + std::to_string(src.execAndGet("PRAGMA page_size").getInt()));
  run_backup(mem, src);
  return mem;
}

}  // namespace

void copy_database(Db& src, const std::string& dest) {
  const std::string part = dest + ".part";
  std::error_code ec;
  fs::remove(utf8_path(part), ec);
  fs::remove(utf8_path(part + "-journal"), ec);
  try {
    Db mem = to_memory(src);
    Db out(part, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    run_backup(out, mem);
  } catch (...) {
    fs::remove(utf8_path(part), ec);
    throw;
  }
  fs::rename(utf8_path(part), utf8_path(dest), ec);
  if (ec) {
    fs::remove(utf8_path(part), ec);
    fail("백업 파일의 이름을 바꾸지 못했습니다: " + ec.message());
  }
}

std::string snapshot_bytes(Db& src) {
  Db mem = to_memory(src);
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(mem.getHandle(), "main", &size, 0);
  if (!bytes) fail("백업을 만들 메모리가 모자랍니다");
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  sqlite3_free(bytes);
  return out;
}

std::string make_copy(const std::string& db_path, const std::string& dir, CopyKind kind, const LocalTime& at) {
  std::error_code ec;
  fs::create_directories(utf8_path(dir), ec);
  if (ec) fail("백업 폴더를 만들지 못했습니다: " + ec.message());

  CopyName n{day_text(at), two(at.hour) + two(at.minute), kind, 1};
  // A daily copy of the same minute is the same day's copy again; any other
  // kind keeps every action's copy.
  if (kind != CopyKind::Daily)
    while (fs::exists(utf8_path(dir + "/" + copy_file_name(n)), ec)) ++n.n;
  const std::string name = copy_file_name(n);
  Db src = open_db(db_path);
  copy_database(src, dir + "/" + name);
  return name;
}

void prune_copies(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(utf8_path(dir), ec)) names.push_back(path_utf8(e.path().filename()));
  for (const std::string& old : names_past_retention(names)) fs::remove(utf8_path(dir + "/" + old), ec);
}

std::string take_copy(const std::string& db_path, const std::string& dir, CopyKind kind, const LocalTime& at) {
  std::string name = make_copy(db_path, dir, kind, at);
  prune_copies(dir);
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
    if (name.find(".part") != std::string::npos) stale.push_back(e.path());
  }
  for (const fs::path& p : stale) fs::remove(p, ec);
}

}  // namespace lw
