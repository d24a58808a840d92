/*
 * Runs the server binary as a child process for the attack tests, and measures and talks to it
 * from outside. Construction settles the data folder, then forks and reads the port from the
 * child's start-up line; a port_ still 0 afterwards means failure. The memory readings go through
 * /proc under pid_, so they need a child that has not been killed. The socket helpers hold no
 * state and leave closing the descriptor to the caller.
 */
#include "tests/attack/live_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "access/admin.hpp"
#include "store/settings.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {

LiveServer::LiveServer(int start_port, std::string data_dir) : data_dir_(std::move(data_dir)) {
  if (data_dir_.empty()) {
    auto base = std::filesystem::temp_directory_path() / "lw-test";
    std::filesystem::create_directories(base);
    // mkdtemp replaces the XXXXXX in place, so it needs this writable string.
    std::string tmpl = (base / "attack-XXXXXX").string();
    data_dir_ = ::mkdtemp(tmpl.data());
    own_dir_ = true;
  }
  if (start_port) {
    start(start_port);
  } else {
    in_random_window(
        [this](int port) {
          start(port);
          return port_ != 0;
        },
        5);
  }
  if (port_ == 0) ADD_FAILURE() << "the server program did not start";
}

void LiveServer::start(int start_port) {
  int out[2];
  if (::pipe(out) != 0) return;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("LW_DATA", data_dir_.c_str(), 1);
    std::string bin = std::string(LW_BINARY_DIR) + "/ladlewheel";
    std::string port = std::to_string(start_port);
    ::execl(bin.c_str(), bin.c_str(), port.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The one start-up line names the port bound: "... http://localhost:PORT  (...".
  std::string line;
  char ch;
  pollfd p{out[0], POLLIN, 0};
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && ::poll(&p, 1, 500) >= 0) {
    // A poll that times out leaves revents 0 and loops back to the deadline check. POLLHUP must
    // count too: when the child exits without a line, read returns 0 and the wait ends at once
    // instead of after 20 seconds.
    if (!(p.revents & (POLLIN | POLLHUP))) continue;
    if (::read(out[0], &ch, 1) != 1 || ch == '\n') break;
    line += ch;
  }
  ::close(out[0]);
  size_t at = line.find("localhost:");
  if (at == std::string::npos) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return;
  }
  pid_ = pid;
  // 10 is the length of "localhost:", and atoi stops at the first non-digit, so "localhost:8123
  // (" gives 8123.
  port_ = std::atoi(line.c_str() + at + 10);
}

LiveServer::~LiveServer() {
  kill_hard();
  if (own_dir_) {
    // The child is dead and reaped by now, so it cannot write into the folder during removal. The
    // error_code overload reports a failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
}

void LiveServer::kill_hard() {
  // Also keeps kill from getting -1, which would signal every process this user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

double LiveServer::peak_mib() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

void LiveServer::reset_peak() const {
  std::ofstream out("/proc/" + std::to_string(pid_) + "/clear_refs");
  // Writing 5 lowers the peak to the memory resident now, not to zero.
  out << "5";
}

OwnedGroup set_up_with_group(const LiveServer& srv) {
  {
    Db db = open_db(srv.db_path());
    put_set(db, "setup_done", "1");
    put_set(db, "pin_hash", hash_pin("4826"));
  }
  OwnedGroup g;
  g.host = "Host: 127.0.0.1:" + std::to_string(srv.port());
  Client owner(srv.port(), "127.0.0.2");
  int64_t id = make_group(owner);
  EXPECT_FALSE(owner.uid().empty()) << "no visitor cookie";
  if (id == 0 || owner.uid().empty()) return g;
  g.id = id;
  g.owner_cookie = "Cookie: lw_uid=" + owner.uid();
  return g;
}

int connect_from(int port, const std::string& from_ip, bool nonblocking) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in src{};
  src.sin_family = AF_INET;
  ::inet_pton(AF_INET, from_ip.c_str(), &src.sin_addr);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  // src has port 0, so the kernel picks a free one; only the address is fixed, letting one machine
  // appear as several clients.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
    ::close(fd);
    return -1;
  }
  if (nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0 && !(nonblocking && errno == EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_bytes(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string read_all(int fd, int timeout_ms) {
  std::string out;
  char buf[65536];
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Recomputed each round, so the timeout covers the whole reply: with 5000 ms, data arriving at
    // 3000 leaves 2000.
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace lw::test
