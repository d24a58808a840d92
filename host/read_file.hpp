#pragma once
// Reading a whole file named by a UTF-8 path.
#include <string>

namespace lw {

// The file's bytes into out, in one read where the system allows. False when
// the file cannot be opened or read. The path is UTF-8 on every system, so
// an install folder with a Hangul name works on Windows too (a plain narrow
// path there would go through the ANSI code page).
bool read_file(const std::string& path, std::string& out);

}  // namespace lw
