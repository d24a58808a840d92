// Whether another program holds the database file, on Windows: the system
// refuses to share a file its holder opened without sharing.
#include <windows.h>

#include "base/fs_path.hpp"
#include "store/file_in_use.hpp"

namespace lw {

// Asks for no more than reading and shares everything: only a program that
// shares nothing makes this fail with a sharing violation.
bool held_exclusively_elsewhere(const std::string& path) {
  std::wstring w = utf8_path(path).wstring();
  HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES | GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace lw
