// Reading a whole file on Windows: through the standard streams, which take
// the path's wide form.
#include "host/read_file.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/platform.hpp"

namespace lw {

bool read_file(const std::string& path, std::string& out) {
  // Opening at the end lets tellg give the size; the seek below then returns to the first byte.
  // Should the file shrink in between, read falls short and the result is false.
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
  // A failed file_size returns the largest value, which would pass the size test, so the error is
  // checked first and read_file then decides.
  if (!e && std::filesystem::is_regular_file(p, e) && size >= SEND_FROM_DISK_AT) {
    large_size = static_cast<int64_t>(size);
    return true;
  }
  return read_file(path, out);
}

}  // namespace lw
