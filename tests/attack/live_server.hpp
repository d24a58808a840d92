#pragma once
// The real server program (build/ladlewheel) as a child process on a port of
// LW_TEST_PORTS, with its own data folder; what it weighs (peak resident
// memory), and plain sockets for clients that misbehave on purpose.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace lw::test {

class LiveServer {
 public:
  // Starts the program; start_port 0 picks a random window of the test ports
  // (a few windows are tried). data_dir "" makes a fresh temporary folder,
  // removed again by the destructor.
  explicit LiveServer(int start_port = 0, std::string data_dir = "");
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  int port() const { return port_; }
  const std::string& data_dir() const { return data_dir_; }
  std::string db_path() const { return data_dir_ + "/ladlewheel.db"; }
  // Ends the program at once (SIGKILL), as a crash would; the folder stays.
  void kill_hard();
  // Peak resident memory since start or since the last reset, in MiB.
  double peak_mib() const;
  void reset_peak() const;

 private:
  void start(int start_port);
  pid_t pid_ = -1;
  int port_ = 0;
  std::string data_dir_;
  bool own_dir_ = false;
};

// The server as the attacks find it: set up, with the PIN 4826, and one group
// that a LAN visitor (127.0.0.2) created and so owns.
struct OwnedGroup {
  std::string host;          // "Host: 127.0.0.1:<port>"
  std::string owner_cookie;  // "Cookie: lw_uid=<owner>"
  int64_t id = 0;            // 0 when the group could not be made (the test has failed)
};
OwnedGroup set_up_with_group(const LiveServer& srv);

// A connected TCP socket from the given source address; -1 on failure. With
// nonblocking, connect is started and not waited for.
int connect_from(int port, const std::string& from_ip, bool nonblocking = false);
// Sends all bytes; false when the peer has gone.
bool send_bytes(int fd, const std::string& bytes);
// Reads until the peer closes or timeout_ms pass; what arrived.
std::string read_all(int fd, int timeout_ms);

}  // namespace lw::test
