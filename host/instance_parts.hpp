#pragma once
// What instance.cpp shares with its system's half (instance_posix.cpp or
// instance_win.cpp): the record a running launcher writes into its lock
// file, and how a folder's path is written before it is hashed into a key.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace lw {

struct RunningLauncher;  // host/instance.hpp

// The instance token's strong random bytes (twice as many hex digits).
inline constexpr size_t LAUNCHER_TOKEN_BYTES = 16;

// A record is shorter than this; more is not read.
inline constexpr int LAUNCHER_RECORD_MAX = 128;

// "PORT PID TOKEN" as the running launcher records it; nothing while it is
// empty (the launcher is still starting) or when it holds anything else.
std::optional<RunningLauncher> parse_launcher_record(const std::string& text);

// The record this process writes for a server on port with token.
std::string launcher_record_text(int port, const std::string& token);

// Brings a folder's full path to the one form its key is made of: in
// capitals where the system's names ignore case (Windows), as it is elsewhere.
void fold_key_case(std::filesystem::path::string_type& text);

}  // namespace lw
