/*
 * Settles where resources, data and gzip twins lie, and tests that the data folder is usable.
 * source_paths and packaged_paths each fill a Paths, and both ask data_override first, so LW_DATA
 * wins in either. make_dirs throws when the folder cannot be had, while data_write_problem reports
 * by its return value; its probe file needs the folder to exist, so make_dirs has to come first.
 */
#include "host/paths.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "base/os.hpp"
#include "host/platform.hpp"
#include "store/storage_error.hpp"

#ifndef LW_SOURCE_DIR
// Without a definition from the build, base is "." and data "./data", both relative to the working
// directory.
#define LW_SOURCE_DIR "."
#endif
#ifndef LW_TWIN_DIR
#define LW_TWIN_DIR ""
#endif

namespace lw {

namespace {
// LW_DATA when set and not empty.
std::optional<std::string> data_override() {
  std::optional<std::string> v = env_utf8("LW_DATA");
  // An empty value kept here would make db() "/ladlewheel.db", in the file system's root.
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
  p.twins = LW_TWIN_DIR;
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
    if (os::windows && !root) root = env_utf8("USERPROFILE");
    p.data = path_utf8(utf8_path(root ? *root : ".") / "Ladlewheel");
  }
  return p;
}

void make_dirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path path = utf8_path(dir);
  std::filesystem::create_directories(path, ec);
  if (ec) throw std::runtime_error("데이터 폴더를 만들 수 없습니다: " + shown_path(dir) + "\n" + folder_problem(ec));
  if (!std::filesystem::is_directory(path))
    throw std::runtime_error("데이터 폴더가 폴더가 아닙니다: " + shown_path(dir));
}

namespace {
// Opens the file for writing without changing it; `create` makes it when it
// is missing. Through the wide names on Windows, like every other file.
bool can_write(const std::filesystem::path& file, bool create) {
  if (!create && !std::filesystem::exists(file)) return true;
  // Append mode creates a missing file but keeps an existing one's bytes; plain output mode would
  // truncate the database.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  return static_cast<bool>(out);
}
}  // namespace

std::string data_write_problem(const Paths& paths) {
  std::filesystem::path probe = utf8_path(paths.data) / ".write-test";
  std::error_code ec;
  bool ok = can_write(probe, true);
  std::filesystem::remove(probe, ec);
  // A database not made yet passes, since the probe has already shown that files can be created
  // here.
  ok = ok && can_write(utf8_path(paths.db()), false);
  if (ok) return {};
  return "데이터 폴더에 쓸 수 없습니다: " + shown_path(paths.data) +
         "\n이대로는 아무것도 저장되지 않습니다. 데이터 폴더와 ladlewheel.db 파일이 읽기 전용이 아닌지, "
         "이 사용자에게 쓰기 권한이 있는지 확인하세요.";
}

}  // namespace lw
