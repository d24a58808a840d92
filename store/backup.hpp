#pragma once
// Copies of the database kept in backups/ beside it: taking one through
// SQLite's online backup API while requests go on, their names, what is kept
// of them, and listing them.
//
// A copy is named after the local time it was taken and why:
//   ladlewheel-2026-12-21T0930.db            a daily copy (start-up, first write of a day)
//   ladlewheel-2026-12-21T0930-delgroup.db   right before a group was deleted
//   ladlewheel-2026-12-21T0930-restore.db    right before a restore replaced the database
// A second copy of one kind in the same minute replaces a daily one and gets
// "-2", "-3", ... before ".db" otherwise. Files with other names are never
// listed, restored from or deleted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/clock.hpp"
#include "store/copy_note.hpp"
#include "store/db.hpp"

namespace lw {

enum class CopyKind { Daily, Delgroup, Restore };

// What is kept: the newest daily copy of each of the last 14 days that have
// one, and the copies of the last 7 destructive actions.
inline constexpr size_t KEEP_DAILY_DAYS = 14;
inline constexpr size_t KEEP_DESTRUCTIVE = 7;

// DATA/backups.
std::string backups_dir(const std::string& data_dir);

struct CopyName {
  std::string day;   // "2026-12-21"
  std::string hhmm;  // "0930"
  CopyKind kind = CopyKind::Daily;
  int n = 1;  // 1 for the first of its minute
};

std::string copy_file_name(const CopyName& name);
// nullopt for any name this system does not give its copies (paths included).
std::optional<CopyName> parse_copy_name(std::string_view file_name);
// "daily", "delgroup" or "restore".
std::string_view kind_word(CopyKind kind);

// Besides their number, the copies are bounded on the disk: together at most
// KEEP_TIMES_DATABASE times the database's size (or KEEP_BYTES_ANYWAY, so
// that an office's database keeps its fortnight), and a copy is neither
// taken nor kept when it would leave less than FREE_FLOOR free on the disk.
// The newest copy of each kind stays whatever its size.
inline constexpr int64_t KEEP_TIMES_DATABASE = 4;
inline constexpr int64_t KEEP_BYTES_ANYWAY = int64_t{512} << 20;
inline constexpr int64_t FREE_FLOOR = int64_t{64} << 20;

// Of the given file names, those that retention removes. Names that are not
// copies' names are never among them.
std::vector<std::string> names_past_retention(const std::vector<std::string>& names);

struct CopyFile {
  std::string name;
  int64_t size = 0;
};
struct DiskBounds {
  int64_t max_total = INT64_MAX;  // bytes all copies kept may take together
  int64_t free = INT64_MAX;       // bytes free on the disk now
  int64_t free_floor = 0;         // what removing copies restores first
};
// The same, then further copies, oldest first, until the rest fit within
// max_total and the disk has free_floor free, sparing the newest of each kind.
std::vector<std::string> names_past_retention(const std::vector<CopyFile>& files, const DiskBounds& bounds);

// Writes the main database of src, as one consistent state, into a new file
// at dest through the backup API, a few pages at a time, so that memory stays
// small whatever the database's size. It is written under dest + ".part" and
// renamed when complete, so dest is never a half-written file. src may be in
// a read transaction (the copy is then that transaction's state) or in none
// (one is held for the copy); it must not hold the write lock. While the
// pages are copied no other connection can commit. Throws SQLite::Exception
// when the engine fails (a full disk among them), std::runtime_error else.
void copy_database(Db& src, const std::string& dest);

// Takes a copy of the database at db_path into dir (made when missing) named
// after the time at, then removes what retention no longer keeps. Opens a
// connection of its own, so it may run while the caller's transaction holds
// the write lock: the copy is then exactly the state that transaction started
// from. Returns the file name. Throws std::runtime_error on failure.
std::string take_copy(const std::string& db_path, const std::string& dir, CopyKind kind, const LocalTime& at);
// The two halves of take_copy.
// make_copy refuses (as a full disk, std::system_error) a copy that would
// leave less than FREE_FLOOR free. prune_copies bounds what is kept by the
// size of the database at db_path and the room left on the disk.
std::string make_copy(const std::string& db_path, const std::string& dir, CopyKind kind, const LocalTime& at);
void prune_copies(const std::string& dir, const std::string& db_path);

// True when dir holds a daily copy of that day ("YYYY-MM-DD").
bool has_daily_copy(const std::string& dir, std::string_view day);

struct CopyInfo {
  std::string name;
  std::string time;  // "2026-12-21T09:30"
  CopyKind kind = CopyKind::Daily;
  int64_t size = 0;
  std::optional<int64_t> groups;  // nullopt when the file cannot be read
  std::optional<CopyNote> note;   // the group a deletion copy was taken for
};

// The copies in dir, newest first; none when dir is missing.
std::vector<CopyInfo> list_copies(const std::string& dir);

// Removes the ".part" files an interrupted copy left in dir.
void remove_partial_copies(const std::string& dir);

}  // namespace lw
