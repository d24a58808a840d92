#pragma once
// A fresh, empty folder under the system's temporary folder, on Linux and on
// Windows alike; the caller removes it.
#include <string>

namespace lw::test {

// "<temp>/<prefix><random>"; the folder exists when this returns. Throws
// std::runtime_error when none could be made.
std::string make_temp_dir(const std::string& prefix);

// A whole file's bytes by its UTF-8 path ("" when it cannot be read), and a
// file written whole. UTF-8 paths, because the Windows temporary folder of a
// Hangul user name is not expressible in the ANSI code page.
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace lw::test
