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

}  // namespace lw

#endif

#include <filesystem>
#include <system_error>

#include "host/platform.hpp"

namespace lw {

bool read_precompressed(const std::string& path, const std::string& twin, std::string& out) {
  std::error_code e1, e2;
  auto packed = std::filesystem::last_write_time(utf8_path(twin), e1);
  auto plain = std::filesystem::last_write_time(utf8_path(path), e2);
  return !e1 && !e2 && packed >= plain && read_file(twin, out);
}

}  // namespace lw
