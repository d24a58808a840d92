/*
 * Compares modification times to tell whether a precompressed twin still matches its file; equal
 * times count as fresh.
 */
#include "host/read_file.hpp"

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
