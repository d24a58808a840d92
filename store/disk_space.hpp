#pragma once
// Warning before the disk is full: every write needs room for the database
// to grow and for its journal, and the automatic copies take about the
// database's size each.
#include <cstdint>
#include <string>

namespace lw {

// Less free space than this many times the database, or than the floor,
// is too little.
inline constexpr uintmax_t LOW_DISK_FACTOR = 4;
inline constexpr uintmax_t LOW_DISK_FLOOR = 16u * 1024 * 1024;

// The bound for a database of db_bytes.
uintmax_t low_disk_bound(uintmax_t db_bytes);

// Empty while the disk of data_dir has room; else the Korean warning with
// the free space and the database's size. Read afresh on every call.
std::string low_disk_warning(const std::string& data_dir, const std::string& db_path);

// The text of a size for people: "512KB", "12.3MB", "1.5GB".
std::string size_text(uintmax_t bytes);

}  // namespace lw
