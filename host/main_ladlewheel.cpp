// The source run: ladlewheel [PORT]. Serves until Ctrl+C (or, as a service,
// until told to stop). `ladlewheel --fixed-port PORT` (the service) binds that
// port or ends with status 2 when another program holds it: a service's
// port is configuration, and bookmarks must not break silently.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "base/ints.hpp"
#include "base/kinds.hpp"
#include "host/paths.hpp"
#include "host/platform.hpp"
#include "host/server.hpp"
#include "host/system_env.hpp"
#include "store/disk_space.hpp"
#include "store/storage_error.hpp"

namespace {
lw::Server* g_server = nullptr;
extern "C" void on_interrupt(int) {
  if (g_server) g_server->request_stop();
}
}  // namespace

int main(int argc, char** argv) {
  lw::use_utf8_console();  // the start-up line and errors are Korean
  try {
#ifdef LW_PACKAGED
    // The installed server (the Linux service, the Windows console server):
    // the web client beside it, the data where the environment says.
    lw::Paths paths = lw::packaged_paths();
#else
    lw::Paths paths = lw::source_paths();
#endif
    lw::make_dirs(paths.data);
    int port = 8090;
    int arg = 1;
    const bool fixed = argc > arg && std::string(argv[arg]) == "--fixed-port";
    if (fixed) ++arg;
    if (argc > arg) {
      auto n = lw::parse_int_text(argv[arg]);
      if (!n) throw std::runtime_error(std::string("포트 번호가 정수가 아닙니다: '") + argv[arg] + "'");
      port = static_cast<int>(std::clamp<int64_t>(*n, -1, 70000));
    }
    std::unique_ptr<lw::Server> server = lw::make_server(port, paths, lw::system_env(), {}, {}, fixed);
    // The handlers are in place before the line tells anyone the server is up.
    g_server = server.get();
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    // On Windows the installer closes a running server before it replaces it.
    lw::on_quit_request("server", [] { g_server->request_stop(); });
    std::cout << lw::APP_NAME << " 실행 중: http://localhost:" << server->port() << "  (종료: Ctrl+C)" << std::endl;
    const std::string low_disk = lw::low_disk_warning(paths.data, paths.db());
    if (!low_disk.empty()) std::cerr << low_disk << std::endl;
    server->serve_forever();
    return 0;
  } catch (const lw::PortTaken& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << lw::storage_problem_or_what(e) << std::endl;
    return 1;
  }
}
