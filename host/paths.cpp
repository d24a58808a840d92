#include "host/paths.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "host/platform.hpp"

#ifndef LW_SOURCE_DIR
#define LW_SOURCE_DIR "."
#endif

namespace lw {

namespace {
// LW_DATA when set and not empty.
std::optional<std::string> data_override() {
  std::optional<std::string> v = env_utf8("LW_DATA");
  if (v && v->empty()) return std::nullopt;
  return v;
}
}  // namespace

Paths source_paths() {
#ifdef LW_PACKAGED
  return packaged_paths();
#else
  Paths p;
  p.base = LW_SOURCE_DIR;
  std::optional<std::string> d = data_override();
  p.data = d ? *d : p.base + "/data";
  return p;
#endif
}

Paths packaged_paths() {
  Paths p;
  p.base = executable_dir();
  if (std::optional<std::string> d = data_override()) {
    p.data = *d;
  } else {
    std::optional<std::string> root = env_utf8("LOCALAPPDATA");
    if (!root) root = env_utf8("HOME");
#ifdef _WIN32
    if (!root) root = env_utf8("USERPROFILE");
#endif
    p.data = path_utf8(utf8_path(root ? *root : ".") / "Ladlewheel");
  }
  return p;
}

void make_dirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path path = utf8_path(dir);
  std::filesystem::create_directories(path, ec);
  if (ec) throw std::runtime_error("데이터 폴더를 만들 수 없습니다: " + dir + " (" + ec.message() + ")");
  if (!std::filesystem::is_directory(path)) throw std::runtime_error("데이터 폴더가 폴더가 아닙니다: " + dir);
}

}  // namespace lw
