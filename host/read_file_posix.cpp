// Reading a whole file on POSIX systems: one open and, for the usual file,
// one read of its size.
#include "host/read_file.hpp"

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
