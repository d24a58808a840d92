// Private data files (see private_files.hpp).
#include "host/private_files.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/fs_path.hpp"

namespace lw {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms PRIVATE_FOLDER = fs::perms::owner_all;
constexpr fs::perms PRIVATE_FILE = fs::perms::owner_read | fs::perms::owner_write;

// The type must be the entry's own, read without following links: fs::permissions would change a
// link's target, and a link matches neither branch. Errors stay in the local ec, so one refused
// entry does not end the walk.
void tighten(const fs::path& p, fs::file_type type) {
  std::error_code ec;
  if (type == fs::file_type::directory)
    fs::permissions(p, PRIVATE_FOLDER, fs::perm_options::replace, ec);
  else if (type == fs::file_type::regular)
    fs::permissions(p, PRIVATE_FILE, fs::perm_options::replace, ec);
}

std::once_flag recorded;
mode_t before = 022;

}  // namespace

unsigned user_umask() {
  // POSIX reads the umask only by setting it, so it is swapped and put back. Once only: a later
  // reading would find the 077 of make_data_private instead of the user's own.
  std::call_once(recorded, [] {
    before = ::umask(077);
    ::umask(before);
  });
  return before;
}

void make_data_private(const std::string& data_dir) {
  user_umask();  // recorded before the first change
  ::umask(077);
  const fs::path root = utf8_path(data_dir);
  std::error_code ec;
  tighten(root, fs::symlink_status(root, ec).type());
  // The iterator does not follow links to folders; a link itself is left.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    fs::file_type type = it->symlink_status(ec).type();
    if (ec) break;
    tighten(it->path(), type);
  }
}

}  // namespace lw
