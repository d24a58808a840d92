#pragma once
// The real server program (build/ladlewheel) as a child process on a port of
// LW_TEST_PORTS, with its own data folder; what it weighs (peak resident
// memory), and plain sockets for clients that misbehave on purpose.
#include <gtest/gtest.h>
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

// An office set up on the live server: setup done, the PIN "4826", and one
// group "점심팟" created from 127.0.0.2, whose owner's cookie is kept.
struct Office {
  std::string host;          // "Host: 127.0.0.1:<port>"
  int64_t group_id = 0;
  std::string owner_cookie;  // "Cookie: lw_uid=..."
  std::string code;          // the group's join code
};
// Fails the test (and leaves group_id 0) when the group cannot be made.
Office set_up_office(const LiveServer& srv);

// A test on its own live server with the office set up.
class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(srv.port(), 0);
    office = set_up_office(srv);
    ASSERT_NE(office.group_id, 0);
  }
  LiveServer srv;
  Office office;
};

// A connected TCP socket from the given source address; -1 on failure. With
// nonblocking, connect is started and not waited for.
int connect_from(int port, const std::string& from_ip, bool nonblocking = false);
// Sends all bytes; false when the peer has gone.
bool send_bytes(int fd, const std::string& bytes);
// Reads until the peer closes or timeout_ms pass; what arrived.
std::string read_all(int fd, int timeout_ms);

}  // namespace lw::test
