#pragma once
// The little that differs per platform, in one place, so that a Windows build
// needs no change elsewhere.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/fs_path.hpp"  // utf8_path, path_utf8

namespace lw {

// Directory holding the running executable (no trailing separator), in UTF-8.
std::string executable_dir();

// Opens the URL in the default browser without waiting for it (xdg-open on
// Linux, the shell's open call on Windows). A missing opener is not an error.
void open_url(const std::string& url);

// The running process's id.
long current_pid();

// Tells the user that the program could not start. A window program on
// Windows has no console, so the text goes into a message box there (and to
// stderr as well); elsewhere it is written to stderr.
void show_start_error(const std::string& message);

// Console output in UTF-8: Windows' console shows the program's Korean text
// in its own code page otherwise. Nothing to do elsewhere.
void use_utf8_console();

// Asks Windows to leave the window's scaling to the program, so that text is
// drawn sharp at 150 % display scaling instead of as a blurred enlargement.
// Nothing to do elsewhere.
void become_dpi_aware();

// The installer and uninstaller ask the running programs of an install to
// close before they replace or remove its files; quit then runs, in a thread
// of its own. `kind` ("launcher" or "server") tells the installer which of
// them ran, so that it starts the launcher again after an upgrade. Windows
// only: nothing happens elsewhere.
void on_quit_request(const char* kind, std::function<void()> quit);

// The environment variable as UTF-8, or nothing when it is not set. Windows
// keeps the environment in UTF-16; its narrow getenv would turn letters
// outside the ANSI code page (Hangul on most PCs) into '?'.
std::optional<std::string> env_utf8(const char* name);

}  // namespace lw
