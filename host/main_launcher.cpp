// The packaged build: starts the server in the background, opens the browser
// on it and shows the control window; closing the window ends the program.
// A second start on the same data folder hands over to the running launcher.
// `launcher --no-browser` (the installer's start after an upgrade) opens no
// browser.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "host/instance.hpp"
#include "host/instance_check.hpp"
#include "host/lan.hpp"
#include "host/paths.hpp"
#include "host/platform.hpp"
#include "host/server.hpp"
#include "host/system_env.hpp"
#include "host/window.hpp"
#include "store/disk_space.hpp"
#include "store/storage_error.hpp"

namespace {

// Ends the process at once with the given status: request threads are not
// waited for and nothing is torn down, but what was printed is not lost.
[[noreturn]] void end_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

std::string local_url(int port) { return "http://localhost:" + std::to_string(port); }

// The launcher already running on this data folder gets the browser and the
// foreground, once it has proved itself; nothing else starts. It may still be
// starting: its proof is waited for a while. Whatever else holds the lock
// (no launcher of ours, or one that no longer answers) is not trusted: this
// start takes the lock over and runs its own server.
std::unique_ptr<lw::LauncherLock> hand_over_or_take_over(const lw::Paths& paths, bool browser) {
  if (std::optional<lw::RunningLauncher> running = lw::proven_launcher(paths.data, std::chrono::seconds(20))) {
    if (browser) lw::open_url(local_url(running->port));
    lw::bring_forward(*running);
    end_now(0);
  }
  // The holder may have ended meanwhile.
  if (std::unique_ptr<lw::LauncherLock> lock = lw::LauncherLock::take(paths.data)) return lock;
  return lw::LauncherLock::take_over(paths.data);
}

}  // namespace

int main(int argc, char** argv) {
  const bool browser = !(argc > 1 && std::string(argv[1]) == "--no-browser");
  // Before any window exists: Windows decides a window's scaling when it is made.
  lw::become_dpi_aware();
  lw::Paths paths;
  std::unique_ptr<lw::LauncherLock> lock;
  std::unique_ptr<lw::Server> server;
  static std::atomic<bool> raise_wanted{false};
  try {
    // The data directory comes first, before any other work.
    paths = lw::packaged_paths();
    lw::make_dirs(paths.data);
    lock = lw::LauncherLock::take(paths.data);
    if (!lock) lock = hand_over_or_take_over(paths, browser);
    // Before the serving thread starts, which inherits what this sets up.
    lw::on_bring_forward([] { raise_wanted = true; });
    server = lw::make_server(8090, paths, lw::system_env(), {}, lock->token());
  } catch (const std::exception& e) {
    // No window: this message is all the user gets.
    lw::show_start_error(lw::storage_problem_or_what(e));
    return 1;
  }
  const int port = server->port();
  lock->publish(port);

  // The serving loop runs in a thread of its own that the process never
  // joins; shutdown() below tells it to stop and waits until it has.
  lw::Server* serving = server.get();
  std::thread([serving] {
    try {
      serving->serve_forever();
    } catch (const std::exception& e) {
      std::cerr << lw::console_problem(e) << std::endl;
    }
  }).detach();
  // An installer replacing the files closes the program as the window would.
  lw::on_quit_request("launcher", [serving] {
    serving->shutdown();
    end_now(0);
  });

  lw::WindowContent content;
  content.local_url = local_url(port);
  content.addresses = lw::address_texts(lw::lan_ips(), port);
  content.data_dir = lw::shown_path(paths.data);
  content.icons = {paths.static_dir() + "/apple-touch-icon.png", paths.static_dir() + "/favicon-32.png"};
  content.warning = lw::data_write_problem(paths);
  const std::string low_disk = lw::low_disk_warning(paths.data, paths.db());
  if (!low_disk.empty()) content.warning += (content.warning.empty() ? "" : "\n") + low_disk;
  content.raise_wanted = &raise_wanted;
  if (!content.warning.empty()) std::cerr << content.warning << std::endl;

  int status = 0;
  try {
    // The browser opens once the window is up, never for a start that failed.
    lw::run_window(argv[0], content, [&content, browser] {
      if (browser) lw::open_url(content.local_url);
    });
  } catch (const std::exception& e) {
    lw::show_start_error(std::string("창을 띄우지 못했습니다: ") + e.what());
    status = 1;
  }
  server->shutdown();
  end_now(status);
}
