#include "host/read_file.hpp"

#ifdef _WIN32

#include <fstream>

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

// Windows sends every file from memory (TransmitFile was not measured to pay
// under wine); nothing is ever opened here.
FileBody& FileBody::operator=(FileBody&& o) noexcept {
  std::swap(fd_, o.fd_);
  std::swap(size_, o.size_);
  return *this;
}
FileBody::~FileBody() = default;
bool FileBody::open_large(const std::string&) { return false; }

}  // namespace lw

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lw {

bool read_file(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // UTF-8 is the system's own form
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    // Files this small are read (a large one goes out by sendfile, never
    // read into memory); the zero fill before the read costs next to
    // nothing at these sizes.
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // One read in the usual case; more only if the file grows or the system
    // hands it out in pieces.
    while (ok && got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;  // at 0 the file shrank: what is there is the file
      got += static_cast<size_t>(n);
    }
    out.resize(got);
  }
  ::close(fd);
  return ok;
}

FileBody& FileBody::operator=(FileBody&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    size_ = o.size_;
    o.fd_ = -1;
  }
  return *this;
}

FileBody::~FileBody() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileBody::open_large(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < SEND_FROM_DISK_AT) {
    ::close(fd);
    return false;
  }
  *this = FileBody();
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

}  // namespace lw

#endif

#include <filesystem>
#include <system_error>

#include "host/platform.hpp"

namespace lw {

bool precompressed_fresh(const std::string& path) {
  std::error_code e1, e2;
  auto packed = std::filesystem::last_write_time(utf8_path(path + ".gz"), e1);
  auto plain = std::filesystem::last_write_time(utf8_path(path), e2);
  return !e1 && !e2 && packed >= plain;
}

bool read_precompressed(const std::string& path, std::string& out) {
  return precompressed_fresh(path) && read_file(path + ".gz", out);
}

}  // namespace lw
