/*
 * Makes randomly named folders under the system's temporary folder and reads, writes and looks for
 * files by UTF-8 path. Each path goes through utf8_path before it reaches the file system.
 */
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "host/platform.hpp"

namespace lw::test {

// create_directory reports whether it made the folder, so a name another
// process took in between is simply passed over.
std::string make_temp_dir(const std::string& prefix) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::mt19937 gen(rd());
  // sizeof counts the closing zero byte: 36 characters give 37, so the highest index is 35, the
  // "9". With minus 1 the zero byte could end up in a name.
  std::uniform_int_distribution<int> pick(0, sizeof LETTERS - 2);
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 10; ++i) name += LETTERS[pick(gen)];
    std::error_code ec;
    // An error and a name already taken both give false, and the loop tries another name, up to
    // 100 times.
    if (std::filesystem::create_directory(base / name, ec)) return path_utf8(base / name);
  }
  throw std::runtime_error("no temporary folder could be made in " + path_utf8(base));
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes) {
  // trunc drops any earlier content, so a shorter text leaves no old bytes at the end.
  std::ofstream out(utf8_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // With an error code, a path that cannot be examined counts as not existing and nothing is
  // thrown.
  return std::filesystem::exists(utf8_path(path), ec);
}

}  // namespace lw::test
