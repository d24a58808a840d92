#pragma once
// The HTTP server: bound socket, accept loop, one thread per connection,
// with the connection slots shared out between client addresses.
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/env.hpp"
#include "host/admission.hpp"
#include "host/paths.hpp"
#include "http/limits.hpp"
#include "store/db.hpp"

namespace lw {

class Server;

// The time bounds and slot counts one server runs with. The defaults are
// the program's; tests shorten them so that the bounds show in moments.
struct ServerLimits {
  std::chrono::milliseconds head{HEAD_SECONDS * 1000};        // the head must arrive within this of connecting
  std::chrono::milliseconds request{REQUEST_SECONDS * 1000};  // the whole request likewise
  std::chrono::milliseconds reply{REPLY_SECONDS * 1000};      // the client must take the whole reply within this
  // Bytes of reply the system may hold for a connection that the client has
  // not read yet; 0 leaves it to the system (which on loopback holds a few
  // MB). Tests set it small, so that a reply outgrows it as on a real LAN.
  int send_buffer = 0;
  std::chrono::milliseconds busy_give_up{BUSY_GIVE_UP};  // a locked database fails a request after this
  AdmissionLimits admission{MAX_CONNECTIONS, ADDRESS_SHARE, MAX_WAITING, std::chrono::milliseconds(HEAD_EVICT_MS)};
};

// Tunes the process once (allocator), makes the data folder private
// (host/private_files.hpp), runs init_db, find_port(port), then
// binds 0.0.0.0 on the port found (address reuse on; exclusive use on
// Windows) and listens with the system's longest listen queue. Throws
// std::runtime_error on failure, with "사용 가능한 포트가 없습니다" when no port
// of the window is free.
// env: the clock, random source and copier of every request and of the
// server's own copies (the program's is system_env(), host/system_env.hpp);
// std::invalid_argument when a part is missing. instance_token: the
// launcher's lock token (host/instance.hpp), empty for every other server.
// exact_port: bind port itself or throw PortTaken (a service's port is
// configuration: it never moves on by itself).
std::unique_ptr<Server> make_server(int port, const Paths& paths, Env env, const ServerLimits& limits = {},
                                    const std::string& instance_token = {}, bool exact_port = false);

// The one port asked for is another program's; what() says so in Korean,
// with what to do.
struct PortTaken : std::runtime_error {
  explicit PortTaken(int port);
};

// The first port of start..start+19 that a fresh IPv4 TCP socket can bind
// on 0.0.0.0 the way the server binds, so that connections of an earlier run
// waiting out their close do not move a restart off its port; throws
// "사용 가능한 포트가 없습니다".
int find_port(int start);

class Server {
 public:
  virtual ~Server() = default;
  // Blocks, serving connections, until shutdown() is called; a stop request
  // wakes it at once.
  virtual void serve_forever() = 0;
  // From another thread: returns once the serving loop has stopped, without
  // waiting for requests in progress.
  virtual void shutdown() = 0;
  // Asks the serving loop to stop and returns at once; safe in a signal handler.
  virtual void request_stop() noexcept = 0;
  virtual int port() const = 0;
  virtual std::string host() const = 0;
};

}  // namespace lw
