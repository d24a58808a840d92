#pragma once
// The packaged build's control window: tells the user that the server runs,
// which addresses colleagues can use, and where the data lives.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace lw {

struct WindowContent {
  std::string local_url;               // "http://localhost:{port}", for the open button
  std::vector<std::string> addresses;  // one field each; empty shows "(네트워크 연결 없음)"
  std::string data_dir;                // shown in the data line
  std::vector<std::string> icons;      // PNG files for the title bar and taskbar, largest first
  std::string warning;                 // shown in a warning box once the window is up, when set
  // Set from another thread when a later start asks for the window; the
  // window then comes forward (looked at a few times a second).
  std::atomic<bool>* raise_wanted = nullptr;
};

// The address fields for the LAN addresses and the bound port:
// "http://{ip}:{port}" for each, in the order given.
std::vector<std::string> address_texts(const std::vector<std::string>& ips, int port);

// Builds the window, calls on_shown once it is on screen, and runs its event
// loop in the calling thread until the window is closed (the quit button or
// the window's own close button).
// argv0 is the program's own argv[0], which Tcl uses to find its encodings.
// Returns normally once the window is gone; throws std::runtime_error with
// Tcl's message when Tcl or Tk cannot start (for example, no display), in
// which case no window was shown and on_shown was not called.
void run_window(const char* argv0, const WindowContent& content, const std::function<void()>& on_shown);

}  // namespace lw
