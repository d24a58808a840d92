#pragma once
// Reading a whole file named by a UTF-8 path, or opening one to be sent
// from where it lies.
#include <cstdint>
#include <string>

namespace lw {

// The file's bytes into out, in one read where the system allows. False when
// the file cannot be opened or read. The path is UTF-8 on every system, so
// an install folder with a Hangul name works on Windows too (a plain narrow
// path there would go through the ANSI code page).
bool read_file(const std::string& path, std::string& out);

// The bytes of the precompressed twin PATH.gz that the build or the install
// made beside a file, while the twin is not older than the file: a file
// edited after the build is then served as it now is. False when there is
// no such twin, it is older, or either cannot be read.
bool read_precompressed(const std::string& path, std::string& out);
// Whether that twin is there and not older than the file.
bool precompressed_fresh(const std::string& path);

// Files from this size on are sent by the system from the page cache
// (sendfile) instead of being read into the reply: below it, reading and
// sending with the head in one call costs less (bench/floor/sendfile_threshold.py).
inline constexpr uint64_t SEND_FROM_DISK_AT = 32 * 1024;

// An open regular file whose bytes are the body of a reply; closed with it.
class FileBody {
 public:
  FileBody() = default;
  FileBody(FileBody&& o) noexcept : fd_(o.fd_), size_(o.size_) { o.fd_ = -1; }
  FileBody& operator=(FileBody&& o) noexcept;
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
  ~FileBody();
  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }

  // Opens path when it is a regular file of at least SEND_FROM_DISK_AT
  // bytes and the system can send files (not on Windows); otherwise leaves
  // this closed, and the caller reads the file instead.
  bool open_large(const std::string& path);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace lw
