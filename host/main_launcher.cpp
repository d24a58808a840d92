// The packaged build: starts the server in the background, opens the browser
// on it and shows the control window; closing the window ends the program.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "host/lan.hpp"
#include "host/paths.hpp"
#include "host/platform.hpp"
#include "host/server.hpp"
#include "host/window.hpp"

namespace {

// Ends the process at once with the given status: request threads are not
// waited for and nothing is torn down, but what was printed is not lost.
[[noreturn]] void end_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

int main(int /*argc*/, char** argv) {
  // Before any window exists: Windows decides a window's scaling when it is made.
  lw::become_dpi_aware();
  lw::Paths paths;
  std::unique_ptr<lw::Server> server;
  try {
    // The data directory comes first, before any other work.
    paths = lw::packaged_paths();
    lw::make_dirs(paths.data);
    server = lw::make_server(8090, paths);
  } catch (const std::exception& e) {
    // No window: this message is all the user gets.
    lw::show_start_error(e.what());
    return 1;
  }
  const int port = server->port();

  // The serving loop runs in a thread of its own that the process never
  // joins; shutdown() below tells it to stop and waits until it has.
  lw::Server* serving = server.get();
  std::thread([serving] {
    try {
      serving->serve_forever();
    } catch (const std::exception& e) {
      std::cerr << e.what() << std::endl;
    }
  }).detach();

  lw::WindowContent content;
  content.local_url = "http://localhost:" + std::to_string(port);
  content.addresses = lw::address_texts(lw::lan_ips(), port);
  content.data_dir = paths.data;

  int status = 0;
  try {
    // The browser opens once the window is up, never for a start that failed.
    lw::run_window(argv[0], content, [&content] { lw::open_url(content.local_url); });
  } catch (const std::exception& e) {
    lw::show_start_error(std::string("창을 띄우지 못했습니다: ") + e.what());
    status = 1;
  }
  server->shutdown();
  end_now(status);
}
