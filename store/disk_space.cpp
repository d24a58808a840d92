/*
 * Compares the free space with a bound that grows with the database, and words the warning when it
 * falls short.
 */
#include "store/disk_space.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/fs_path.hpp"

namespace lw {

// The floor decides up to a 4 MB database; one of 10 MB needs 40 MB free.
uintmax_t low_disk_bound(uintmax_t db_bytes) { return std::max(LOW_DISK_FLOOR, LOW_DISK_FACTOR * db_bytes); }

std::string size_text(uintmax_t bytes) {
  char buf[32];
  // Kilobytes round up, so 1 byte shows as 1KB and only 0 as 0KB; the larger units keep one
  // decimal.
  if (bytes < 1024u * 1024)
    std::snprintf(buf, sizeof buf, "%juKB", (bytes + 1023) / 1024);
  else if (bytes < 1024ull * 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%.1fMB", static_cast<double>(bytes) / (1024.0 * 1024));
  else
    std::snprintf(buf, sizeof buf, "%.1fGB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  return buf;
}

std::string low_disk_warning(const std::string& data_dir, const std::string& db_path) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(utf8_path(data_dir), ec);
  if (ec) return {};  // nothing known: no warning on a guess
  uintmax_t db_bytes = std::filesystem::file_size(utf8_path(db_path), ec);
  // With the database's size unknown, the floor alone is the bound.
  if (ec) db_bytes = 0;
  if (space.available >= low_disk_bound(db_bytes)) return {};
  return "데이터 폴더가 있는 디스크에 남은 공간이 부족합니다: " + size_text(space.available) + " 남음 (데이터베이스 " +
         size_text(db_bytes) + ", 폴더 " + shown_path(data_dir) +
         "). 곧 저장하지 못하게 됩니다. 디스크에 공간을 확보하세요.";
}

}  // namespace lw
