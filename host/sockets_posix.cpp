// Linux and other POSIX systems: the socket calls of sockets.hpp. The
// Windows forms live in sockets_win.cpp.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "host/sockets.hpp"

namespace lw {

void start_sockets() {}

void close_socket(SocketHandle s) { ::close(s); }

// Shuts the connection down but leaves the descriptor open, so its number cannot be reused while
// another thread is still blocked on it; close_socket must still follow.
void cut_socket(SocketHandle s) { ::shutdown(s, SHUT_RDWR); }

void set_blocking(SocketHandle s, bool blocking) {
  int flags = fcntl(s, F_GETFL, 0);
  fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

void set_send_buffer(SocketHandle s, int bytes) { setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes); }

namespace {
// Splits the wait into whole seconds and microseconds: 1500 ms becomes tv_sec 1 and tv_usec
// 500000. To the system, a wait of zero means no time limit.
void set_wait(SocketHandle s, int option, std::chrono::milliseconds wait) {
  timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
  setsockopt(s, SOL_SOCKET, option, &tv, sizeof tv);
}
}  // namespace

void set_receive_wait(SocketHandle s, std::chrono::milliseconds wait) { set_wait(s, SO_RCVTIMEO, wait); }
void set_send_wait(SocketHandle s, std::chrono::milliseconds wait) { set_wait(s, SO_SNDTIMEO, wait); }

void send_without_delay(SocketHandle s) {
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A signal restarts the receive, while a wait that ran out (EAGAIN) leaves the loop and returns -1
// like other failures.
long receive_some(SocketHandle s, char* buf, size_t n) {
  ssize_t got;
  do {
    got = ::recv(s, buf, n, 0);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -1 : static_cast<long>(got);
}

long send_some(SocketHandle s, std::string_view head, std::string_view body) {
  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
  msghdr msg{};
  // An empty head is left out by starting at the second part. The parts go out in order, so a
  // result of head.size() + 5 means five bytes of body were taken.
  msg.msg_iov = head.empty() ? parts + 1 : parts;
  msg.msg_iovlen = head.empty() ? 1 : 2;
  // MSG_NOSIGNAL: a client gone away is a failed send, not a signal.
  ssize_t sent = ::sendmsg(s, &msg, MSG_NOSIGNAL);
  // Zero is kept for the interrupted send; a sendmsg result of 0 becomes -1 below, so a caller
  // that repeats on 0 does not spin.
  if (sent < 0 && errno == EINTR) return 0;
  if (sent <= 0) return -1;
  return static_cast<long>(sent);
}

bool end_sending(SocketHandle s) { return ::shutdown(s, SHUT_WR) == 0; }

const int ACCEPT_IDLE_WAIT_MS = -1;

// sendfile has no MSG_NOSIGNAL, and the signal would end the server.
void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

SocketHandle bind_port(int port) {
  // SOCK_CLOEXEC keeps the socket out of programs this process starts; an inherited copy would
  // hold the port after the server closed its own.
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s == NO_SOCKET) return NO_SOCKET;
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close_socket(s);
    return NO_SOCKET;
  }
  return s;
}

SocketHandle connect_loopback(int port) {
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s == NO_SOCKET) return NO_SOCKET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int rc;
  do {
    rc = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close_socket(s);
    return NO_SOCKET;
  }
  return s;
}

int bound_port(SocketHandle s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

bool listen_long(SocketHandle s) {
  // listen cuts a larger backlog down to this setting, so asking for its value gets the full
  // queue. SOMAXCONN is the fallback when the file cannot be read or holds no positive number.
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int n = 0;
  if (!(in >> n) || n <= 0) n = SOMAXCONN;
  return ::listen(s, n) == 0;
}

Accepted accept_one(SocketHandle listener) {
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // Accepted sockets do not inherit O_NONBLOCK on Linux.
    SocketHandle s = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (s >= 0) return Accepted{Accepted::Kind::Connection, s, ntohl(peer.sin_addr.s_addr)};
    // ECONNABORTED is a client that gave up while queued, so the next one is tried.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Accepted{};
    return Accepted{Accepted::Kind::Failed, NO_SOCKET, 0};
  }
}

std::string address_text(uint32_t addr) {
  in_addr a{};
  a.s_addr = htonl(addr);
  char buf[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &a, buf, sizeof buf) ? std::string(buf) : std::string();
}

void wait_readable(SocketHandle s, int ms) {
  pollfd fd{s, POLLIN, 0};
  ::poll(&fd, 1, ms);
}

Waker::Waker() {
  int p[2];
  // Both ends are non-blocking: wake() cannot hang on a full pipe, and clear() stops once the pipe
  // is empty.
  if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("서버를 준비할 수 없습니다 (pipe)");
  read_ = p[0];
  write_ = p[1];
}

Waker::~Waker() {
  ::close(read_);
  ::close(write_);
}

void Waker::wake() noexcept {
  char b = 1;
  // A write that fails on a full pipe loses nothing, since the bytes already there keep the read
  // end readable.
  ssize_t ignored = ::write(write_, &b, 1);
  (void)ignored;
}

void Waker::clear() noexcept {
  char buf[64];
  while (::read(read_, buf, sizeof buf) > 0) {
  }
}

ReadyWait::ReadyWait(SocketHandle listener, SocketHandle waker) : listener_(listener), waker_(waker) {
  ep_ = epoll_create1(EPOLL_CLOEXEC);
  if (ep_ < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLEXCLUSIVE;
  // The tags, 0 for the listener and 1 for the waker, are how wait() tells the events apart.
  ev.data.u32 = 0;
  bool ok = epoll_ctl(ep_, EPOLL_CTL_ADD, listener_, &ev) == 0;
  ev.events = EPOLLIN;  // every thread sees the stop
  ev.data.u32 = 1;
  ok = ok && epoll_ctl(ep_, EPOLL_CTL_ADD, waker_, &ev) == 0;
  // A set holding only one of the two would miss the other, so it is dropped and wait() uses poll.
  if (!ok) {
    ::close(ep_);
    ep_ = -1;
  }
}

ReadyWait::~ReadyWait() {
  if (ep_ >= 0) ::close(ep_);
}

Ready ReadyWait::wait(int ms) {
  Ready r;
  if (ep_ >= 0) {
    epoll_event evs[2];
    // On a timeout n is 0 and on a signal -1; the loop then does not run and both flags stay
    // false.
    int n = epoll_wait(ep_, evs, 2, ms);
    for (int i = 0; i < n; ++i) (evs[i].data.u32 == 0 ? r.connection : r.woken) = true;
    return r;
  }
  pollfd fds[2] = {{listener_, POLLIN, 0}, {waker_, POLLIN, 0}};
  if (::poll(fds, 2, ms) > 0) {
    r.connection = (fds[0].revents & POLLIN) != 0;
    r.woken = (fds[1].revents & POLLIN) != 0;
  }
  return r;
}

}  // namespace lw
