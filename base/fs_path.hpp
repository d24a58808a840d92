#pragma once
// A filesystem path from UTF-8 text, and back. Every file the program opens
// goes through these: a path built from a plain std::string is read in the
// ANSI code page on Windows, which garbles non-ASCII folder names.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace lw {

inline std::filesystem::path utf8_path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string path_utf8(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// A path as people read it on this system: with backslashes on Windows,
// where the program joins its own parts with '/'.
inline std::string shown_path(std::string p) {
  std::replace(p.begin(), p.end(), '/', static_cast<char>(std::filesystem::path::preferred_separator));
  return p;
}

}  // namespace lw
