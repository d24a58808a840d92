#pragma once
// Reading a whole file named by a UTF-8 path.
#include <string>

namespace lw {

// The file's bytes into out, in one read where the system allows. False when
// the file cannot be opened or read. The path is UTF-8 on every system, so
// an install folder with a Hangul name works on Windows too (a plain narrow
// path there would go through the ANSI code page).
bool read_file(const std::string& path, std::string& out);

// The bytes of twin, the precompressed form of the file at path that the
// build made (in its own folder, or beside the file in an install), while
// the twin is not older than the file: a file edited after the build is then
// served as it now is. False when there is no such twin, it is older, or
// either cannot be read.
bool read_precompressed(const std::string& path, const std::string& twin, std::string& out);

}  // namespace lw
