/*
 * Measures the reserve and the database on each call and appends only what is lacking, so the
 * file's size is the only state. After release_reserve the next ensure_reserve starts from 0.
 */
#include "store/disk_reserve.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/fs_path.hpp"

namespace lw {

namespace fs = std::filesystem;

namespace {

constexpr int64_t MB = int64_t{1} << 20;
constexpr int64_t RESERVE_MIN = 1 * MB;
constexpr int64_t RESERVE_MAX = 64 * MB;

// A missing or unreadable file counts as empty.
int64_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(utf8_path(path), ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

}  // namespace

std::string reserve_path(const std::string& data_dir) { return data_dir + "/ladlewheel.reserve"; }

// A 10 MB database asks for 20 MB, one of 300 KB for the minimum of 1 MB, one of 40 MB for the
// maximum of 64 MB.
int64_t reserve_target(int64_t db_bytes) { return std::clamp(2 * db_bytes, RESERVE_MIN, RESERVE_MAX); }

std::optional<int64_t> free_bytes(const std::string& path) {
  std::error_code ec;
  const fs::space_info s = fs::space(utf8_path(path), ec);
  if (ec || s.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(s.available);
}

void ensure_reserve(const std::string& data_dir, const std::string& db_path, bool regained) {
  const std::string path = reserve_path(data_dir);
  const int64_t have = size_of(path);
  const int64_t want = reserve_target(size_of(db_path));
  if (have >= want) return;
  const std::optional<int64_t> free = free_bytes(data_dir);
  // To grow by 20 MB takes 40 MB free ordinarily, but 20 MB when regained is set.
  if (!free || *free < (want - have) * (regained ? 1 : 2)) return;
  // Zeros written out, not a sparse length: the room must be taken now.
  std::ofstream out(utf8_path(path), std::ios::binary | std::ios::app);
  const std::vector<char> zeros(static_cast<size_t>(MB), '\0');
  // A shortfall of 2.5 MB goes out as 1, 1 and 0.5 MB; a failed write ends the loop.
  for (int64_t left = want - have; out && left > 0; left -= MB)
    out.write(zeros.data(), static_cast<std::streamsize>(std::min(left, MB)));
  out.flush();
  if (!out) {
    // Someone else took the room meanwhile: hold none rather than a disk
    // filled to the last byte.
    out.close();
    // The stream is closed by now because Windows may refuse to delete an open file.
    std::error_code ec;
    fs::remove(utf8_path(path), ec);
  }
}

bool release_reserve(const std::string& data_dir) {
  std::error_code ec;
  // False also when the removal failed, so it does not prove the file is gone.
  return fs::remove(utf8_path(reserve_path(data_dir)), ec);
}

}  // namespace lw
