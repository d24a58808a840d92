// Linux and other POSIX systems: where the executable lives, and handing a URL
// to the desktop's opener. The Windows forms live in platform_win.cpp.
#include "host/platform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "host/private_files.hpp"

extern char** environ;

namespace lw {

// /proc/self/exe names the running binary even when it was started through a
// symlink or a relative path; the directory is everything before its last '/'.
std::string executable_dir() {
  std::vector<char> buf(1024);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) throw std::runtime_error("실행 파일 위치를 알 수 없습니다: /proc/self/exe");
    if (static_cast<size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<size_t>(n));
      auto slash = path.rfind('/');
      if (slash == std::string::npos) return ".";
      if (slash == 0) return "/";
      return path.substr(0, slash);
    }
    buf.resize(buf.size() * 2);  // the path was cut; try again with room
  }
}

long current_pid() { return static_cast<long>(::getpid()); }

void show_start_error(const std::string& message) { std::cerr << message << std::endl; }

void use_utf8_console() {}

void become_dpi_aware() {}

void on_quit_request(const char*, std::function<void()>) {}

std::optional<std::string> env_utf8(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Starts `xdg-open URL` and returns at once. The opener gets its own process
// group (a Ctrl+C meant for us does not reach the browser it starts), default
// signal handling and an empty signal mask whatever this process has set up,
// and reads from /dev/null. A small detached thread reaps it, so no zombie is
// left however long the opener runs, with the umask the user gave this
// program (user_umask). When xdg-open is missing, nothing happens.
void open_url(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  // Through the shell, which sets the umask the user gave this program: the
  // process's own keeps the data folder private, and a browser the opener
  // starts would otherwise save the user's downloads with it.
  char mask[8];
  std::snprintf(mask, sizeof mask, "%03o", user_umask() & 0777);
  std::string shell = "/bin/sh", dash_c = "-c", name = "sh", arg = url;
  std::string script = "command -v xdg-open >/dev/null 2>&1 || exit 0; umask \"$1\" && exec xdg-open \"$2\"";
  char* argv[] = {name.data(), dash_c.data(), script.data(), name.data(), mask, arg.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, shell.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0 || pid <= 0) return;  // no opener on this machine: not our failure

  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: reap here instead of leaving a zombie. xdg-open
    // itself returns quickly once it has handed the URL on.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace lw
