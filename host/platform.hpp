#pragma once
// The little that differs per platform, in one place, so that a Windows build
// needs no change elsewhere.
#include <string>

namespace lw {

// Directory holding the running executable (no trailing separator).
std::string executable_dir();

// Opens the URL in the default browser without waiting for it (xdg-open on
// Linux, the shell's open call on Windows). A missing opener is not an error.
void open_url(const std::string& url);

}  // namespace lw
