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

// Whether twin, the precompressed form of the file at path that the build
// made (in its own folder, or beside the file in an install), is there and
// not older than the file: a file edited after the build is then served as
// it now is. False when either is missing.
bool precompressed_fresh(const std::string& path, const std::string& twin);

// Files from this size on are not read into the reply but sent from disk
// (by sendfile from the page cache where the system has it): below it,
// reading and sending with the head in one call costs less
// (bench/floor/sendfile_threshold.py).
inline constexpr uint64_t SEND_FROM_DISK_AT = 32 * 1024;

// read_file for a reply: a file of at least SEND_FROM_DISK_AT bytes is not
// read, its size goes to large_size instead (to be sent from disk) and out
// stays empty; a smaller one is read into out and large_size is -1. False
// as read_file.
bool read_file_or_size(const std::string& path, std::string& out, int64_t& large_size);

}  // namespace lw
