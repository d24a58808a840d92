#pragma once
// A real server on a free port with its own temporary data directory, and
// raw HTTP clients that can speak from 127.0.0.1 (an administrator by the
// default address rule) or from 127.0.0.2 (an ordinary LAN visitor).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "base/json.hpp"
#include "host/server.hpp"
#include "store/db.hpp"
#include "tests/support/test_env.hpp"

namespace lw::test {

struct HttpResponse {
  int status = 0;
  std::string status_line;                                   // "HTTP/1.0 200 OK"
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;
  bool closed_without_reply = false;  // the server closed without any bytes

  // First header of that name (case-insensitive), nullptr when absent.
  const std::string* header(std::string_view name) const;
  // The body parsed as JSON (fails the test on bad JSON).
  Json json() const;
  // Shorthand: json()["error"] as text, "" when absent.
  std::string error() const;
};

// Sends raw bytes to 127.0.0.1:port from the given source address, ends the
// sending side (so the server sees the end of the request at once), and
// reads until the server closes. Used for malformed requests.
HttpResponse raw_exchange(int port, std::string_view bytes, const std::string& from_ip = "127.0.0.1",
                          int timeout_ms = 15000);
// A request written by hand: the request line, exactly the given header
// lines (so Host may be any text or missing), Content-Length for a POST, and
// the body.
std::string request_bytes(const std::string& method, const std::string& target, const std::string& body,
                          const std::vector<std::string>& headers);

// The ports test servers may use: LW_TEST_PORTS as "LO-HI" (so suites run
// side by side on one machine can be kept apart), else 20000-49999.
struct PortRange {
  int lo = 20000, hi = 49999;
};
PortRange test_ports();
// A random start port whose window of width ports lies inside test_ports().
int random_port_window(int width = 20);
// The one way tests find ports: calls try_window(start) for random windows
// of width ports inside test_ports() until it returns true, at most attempts
// times (another suite may hold a whole window). The start it succeeded
// with, or 0.
int in_random_window(const std::function<bool(int start)>& try_window, int attempts, int width = 20);

// The parts of a test server's environment a test chooses: a part left empty
// is the program's (the PC's clock, the strong random source). The copier is
// always the server's own, one the test can wait for.
struct TestEnv {
  std::shared_ptr<const WallClock> clock = nullptr;
  std::shared_ptr<RandomSource> random = nullptr;
};

class TestServer {
 public:
  // Starts make_server on a free port in a background thread, serving the
  // checkout's static/ (or base's, when given) and a fresh temporary data
  // directory. With start_port 0 the search starts at random windows of
  // test_ports(), a bounded number of times. limits shortens the server's
  // bounds for the tests of them. instance_token makes it a launcher's server
  // (host/instance_check.hpp).
  explicit TestServer(int start_port = 0, const ServerLimits& limits = {}, const std::string& instance_token = {},
                      const std::string& base = LW_SOURCE_DIR);
  // The same on the clock and random source of env (tests/support/test_env.hpp).
  explicit TestServer(const TestEnv& env, int start_port = 0, const ServerLimits& limits = {},
                      const std::string& instance_token = {}, const std::string& base = LW_SOURCE_DIR);
  // Stops the server and waits for the copy it may still be taking.
  ~TestServer();
  int port() const { return port_; }
  const std::string& data_dir() const { return data_dir_; }
  std::string db_path() const { return data_dir_ + "/ladlewheel.db"; }
  // A direct connection to the server's database, for preparing and checking rows.
  Db db() const { return open_db(db_path()); }
  // Marks the first-run setup as done (setting "setup_done" = "1").
  void mark_setup_done() const;
  // Shuts the server down and waits for its serving thread (the destructor
  // does so when this was not called).
  void stop();
  // Returns once the copy the server takes by itself (at start-up, on the
  // day's first write) has ended, or at once when none runs.
  void wait_for_copies() const { copier_->wait(); }

 private:
  std::shared_ptr<WaitableCopier> copier_ = std::make_shared<WaitableCopier>();
  std::string data_dir_;
  int port_ = 0;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  bool stopped_ = false;
};

// A browser: keeps the cookies the server sets (lw_uid, lw_adm) and sends
// them back. from_ip "127.0.0.2" makes an ordinary LAN visitor. It talks to
// any server on 127.0.0.1:port, the server program run as a child too.
class Client {
 public:
  explicit Client(int port, std::string from_ip = "127.0.0.2");
  explicit Client(const TestServer& server, std::string from_ip = "127.0.0.2")
      : Client(server.port(), std::move(from_ip)) {}
  HttpResponse get(const std::string& target);
  HttpResponse post(const std::string& target, const Json& body);
  HttpResponse post_text(const std::string& target, std::string_view raw_body);
  // Any request; extra headers are sent as given (after Host).
  HttpResponse request(const std::string& method, const std::string& target, std::string_view body,
                       const std::vector<std::pair<std::string, std::string>>& headers = {});
  // The visitor id (after the first request).
  const std::string& uid() const { return uid_; }
  void set_cookie_header(std::string cookie) { forced_cookie_ = std::move(cookie); }

 private:
  int port_;
  std::string from_ip_;
  std::string uid_, adm_;
  std::string forced_cookie_;
};

// Creates a group as this client (setup must be done) and returns its id;
// fails the test on an error reply.
int64_t make_group(Client& owner, const std::string& name = "점심팟", const std::string& nick = "방장");
// The group's code, read from the database file at db_path.
std::string group_code(const std::string& db_path, int64_t group_id);
inline std::string group_code(const TestServer& server, int64_t group_id) {
  return group_code(server.db_path(), group_id);
}

}  // namespace lw::test
