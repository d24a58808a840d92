#include "host/paths.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/platform.hpp"

#ifndef LW_SOURCE_DIR
#define LW_SOURCE_DIR "."
#endif

namespace lw {

namespace {
// LW_DATA when set and not empty.
const char* data_override() {
  const char* v = std::getenv("LW_DATA");
  return v && *v ? v : nullptr;
}
}  // namespace

Paths source_paths() {
  Paths p;
  p.base = LW_SOURCE_DIR;
  const char* d = data_override();
  p.data = d ? d : p.base + "/data";
  return p;
}

Paths packaged_paths() {
  Paths p;
  p.base = executable_dir();
  if (const char* d = data_override()) {
    p.data = d;
  } else {
    const char* local = std::getenv("LOCALAPPDATA");
    const char* home = std::getenv("HOME");
#ifdef _WIN32
    if (!home) home = std::getenv("USERPROFILE");
#endif
    std::string root = local ? local : (home ? home : ".");
    p.data = (std::filesystem::path(root) / "Ladlewheel").string();
  }
  return p;
}

void make_dirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("데이터 폴더를 만들 수 없습니다: " + dir + " (" + ec.message() + ")");
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error("데이터 폴더가 폴더가 아닙니다: " + dir);
}

}  // namespace lw
