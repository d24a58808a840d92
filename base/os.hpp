#pragma once
// What the program asks of the operating system below the host: time
// conversion, the machine's name, strong random bytes and SHA-256. One
// declaration here, one definition in os_posix.cpp and one in os_win.cpp;
// the build compiles the one of its system, so no other file asks which
// system it is built for.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace lw::os {

// True in the Windows build. For the few rules that differ only in a value
// (tests that do not apply, a separator shown to people); code that calls
// the system lives in the *_win.cpp and *_posix.cpp files instead.
#ifdef _WIN32
inline constexpr bool windows = true;
#else
inline constexpr bool windows = false;
#endif

// The calendar fields of t in UTC and in the machine's time zone.
std::tm utc_time(std::time_t t);
std::tm local_time(std::time_t t);

// This machine's host name, "" when the system gives none.
std::string host_name();

// Fills [out, out + n) from the system's strong random source; throws
// std::runtime_error when the source fails, never returns weaker bytes.
void random_bytes(char* out, size_t n);

// The 32 raw bytes of the SHA-256 digest; throws std::runtime_error when the
// system's provider fails.
std::string sha256(std::string_view bytes);

// Whether n bytes at a and b are equal, in time that does not depend on where
// they differ.
bool same_bytes_const_time(const char* a, const char* b, size_t n);

}  // namespace lw::os
