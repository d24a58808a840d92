#include "host/read_file.hpp"

#ifdef _WIN32

#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/platform.hpp"

namespace lw {

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(utf8_path(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(out.size())));
}

bool read_file_or_size(const std::string& path, std::string& out, int64_t& large_size) {
  large_size = -1;
  std::error_code e;
  const std::filesystem::path p = utf8_path(path);
  const auto size = std::filesystem::file_size(p, e);
  if (!e && std::filesystem::is_regular_file(p, e) && size >= SEND_FROM_DISK_AT) {
    large_size = static_cast<int64_t>(size);
    return true;
  }
  return read_file(path, out);
}

}  // namespace lw

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lw {

namespace {

// The bytes of an open regular file of the given size into out: one read
// in the usual case; more only if the file grows or the system hands it
// out in pieces. The zero fill before the read costs next to nothing at the
// sizes read here (larger files for replies are sent from disk).
bool read_open(int fd, size_t size, std::string& out) {
  out.resize(size);
  size_t got = 0;
  bool ok = true;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;  // at 0 the file shrank: what is there is the file
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return ok;
}

// The file at path into out; when large_size is given, a file of at least
// SEND_FROM_DISK_AT bytes is not read and its size goes there.
bool read_regular(const std::string& path, std::string& out, int64_t* large_size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // UTF-8 is the system's own form
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && large_size && static_cast<uint64_t>(st.st_size) >= SEND_FROM_DISK_AT)
    *large_size = static_cast<int64_t>(st.st_size);
  else if (ok)
    ok = read_open(fd, static_cast<size_t>(st.st_size), out);
  ::close(fd);
  return ok;
}

}  // namespace

bool read_file(const std::string& path, std::string& out) { return read_regular(path, out, nullptr); }

bool read_file_or_size(const std::string& path, std::string& out, int64_t& large_size) {
  large_size = -1;
  return read_regular(path, out, &large_size);
}

}  // namespace lw

#endif

#include <filesystem>
#include <system_error>

#include "host/platform.hpp"

namespace lw {

bool precompressed_fresh(const std::string& path, const std::string& twin) {
  std::error_code e1, e2;
  auto packed = std::filesystem::last_write_time(utf8_path(twin), e1);
  auto plain = std::filesystem::last_write_time(utf8_path(path), e2);
  return !e1 && !e2 && packed >= plain;
}

}  // namespace lw
