// Windows: the socket calls of sockets.hpp, through Winsock. The POSIX forms
// live in sockets_posix.cpp.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/sockets.hpp"

namespace lw {

// The code below compares what socket() and accept() return with NO_SOCKET directly, which works
// only while the two values are equal.
static_assert(NO_SOCKET == INVALID_SOCKET);

void start_sockets() {
  // A function-local static runs the start once even when threads race here; if the start throws,
  // the next call tries again.
  static const bool started = [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock을 시작할 수 없습니다");
    return true;
  }();
  (void)started;
}

void close_socket(SocketHandle s) { ::closesocket(s); }

void cut_socket(SocketHandle s) { ::shutdown(s, SD_BOTH); }

void set_blocking(SocketHandle s, bool blocking) {
  u_long nb = blocking ? 0 : 1;
  ioctlsocket(s, FIONBIO, &nb);
}

void set_send_buffer(SocketHandle s, int bytes) {
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

namespace {
// Winsock takes these waits as a DWORD of milliseconds, not a timeval: 1500 ms is passed as 1500,
// and 0 means no time limit.
void set_wait(SocketHandle s, int option, std::chrono::milliseconds wait) {
  DWORD ms = static_cast<DWORD>(wait.count());
  setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms);
}
}  // namespace

void set_receive_wait(SocketHandle s, std::chrono::milliseconds wait) { set_wait(s, SO_RCVTIMEO, wait); }
void set_send_wait(SocketHandle s, std::chrono::milliseconds wait) { set_wait(s, SO_SNDTIMEO, wait); }

void send_without_delay(SocketHandle s) {
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

long receive_some(SocketHandle s, char* buf, size_t n) {
  // recv takes an int length, so a request above 1 GiB is cut to 1 GiB and the caller sees a short
  // read.
  int got = ::recv(s, buf, static_cast<int>(std::min<size_t>(n, 1 << 30)), 0);
  return got < 0 ? -1 : static_cast<long>(got);
}

long send_some(SocketHandle s, std::string_view head, std::string_view body) {
  WSABUF parts[2] = {{static_cast<ULONG>(std::min<size_t>(head.size(), 1 << 30)), const_cast<char*>(head.data())},
                     {static_cast<ULONG>(std::min<size_t>(body.size(), 1 << 30)), const_cast<char*>(body.data())}};
  DWORD sent = 0;
  // An empty head is skipped by starting at the second part. The 0 that means "try again" on POSIX
  // is not returned here: a send that took nothing is -1.
  if (WSASend(s, head.empty() ? parts + 1 : parts, head.empty() ? 1 : 2, &sent, 0, nullptr, nullptr) != 0) return -1;
  if (sent == 0) return -1;
  return static_cast<long>(sent);
}

bool end_sending(SocketHandle s) { return ::shutdown(s, SD_SEND) == 0; }

const int ACCEPT_IDLE_WAIT_MS = 500;

// Winsock raises no signal for a client gone away.
void ignore_broken_pipes() {}

SocketHandle bind_port(int port) {
  // Winsock calls fail until the library is started, so this comes before the first socket().
  start_sockets();
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == NO_SOCKET) return NO_SOCKET;
  BOOL on = TRUE;
  // Must be set before bind. SO_REUSEADDR is no substitute here: on Windows it can let two sockets
  // share the port.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close_socket(s);
    return NO_SOCKET;
  }
  return s;
}

SocketHandle connect_loopback(int port) {
  start_sockets();
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == NO_SOCKET) return NO_SOCKET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close_socket(s);
    return NO_SOCKET;
  }
  return s;
}

int bound_port(SocketHandle s) {
  sockaddr_in a{};
  int len = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// Winsock reads SOMAXCONN as a request for the provider's largest reasonable queue, so no system
// setting has to be looked up.
bool listen_long(SocketHandle s) { return ::listen(s, SOMAXCONN) == 0; }

Accepted accept_one(SocketHandle listener) {
  sockaddr_in peer{};
  int len = sizeof peer;
  SocketHandle s = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &len);
  // An empty queue shows as WSAEWOULDBLOCK, provided the listener is non-blocking; other errors
  // become Failed.
  if (s == NO_SOCKET)
    return Accepted{WSAGetLastError() == WSAEWOULDBLOCK ? Accepted::Kind::None : Accepted::Kind::Failed, NO_SOCKET, 0};
  // Accepted sockets inherit the listener's non-blocking mode on Windows;
  // the connection thread reads with blocking calls.
  set_blocking(s, true);
  return Accepted{Accepted::Kind::Connection, s, ntohl(peer.sin_addr.s_addr)};
}

std::string address_text(uint32_t addr) {
  in_addr a{};
  a.s_addr = htonl(addr);
  char buf[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &a, buf, sizeof buf) ? std::string(buf) : std::string();
}

void wait_readable(SocketHandle s, int ms) {
  WSAPOLLFD fd = {};
  fd.fd = s;
  fd.events = POLLRDNORM;
  WSAPoll(&fd, 1, ms);
}

// The receiving socket binds to loopback port 0, so the system picks a free port. getsockname then
// writes the real port into a, and the copy in to_ is where wake() sends; copied any earlier, it
// would still hold port 0.
Waker::Waker() {
  start_sockets();
  // The header keeps the address as raw bytes, so the fit is checked here before the memcpy below.
  static_assert(sizeof to_ >= sizeof(sockaddr_in));
  read_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  if (read_ == NO_SOCKET || ::bind(read_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      getsockname(read_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("서버를 준비할 수 없습니다 (wake-up socket)");
  std::memcpy(to_, &a, sizeof a);
  // Lets clear() end on an empty queue instead of blocking.
  set_blocking(read_, false);
  write_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

Waker::~Waker() {
  close_socket(read_);
  close_socket(write_);
}

void Waker::wake() noexcept {
  char b = 1;
  ::sendto(write_, &b, 1, 0, reinterpret_cast<const sockaddr*>(to_), sizeof(sockaddr_in));
}

void Waker::clear() noexcept {
  char buf[64];
  // Each recv takes one datagram, so three wake() calls need three turns before the failing fourth
  // ends the loop.
  while (::recv(read_, buf, sizeof buf, 0) > 0) {
  }
}

ReadyWait::ReadyWait(SocketHandle listener, SocketHandle waker) : listener_(listener), waker_(waker) {}

ReadyWait::~ReadyWait() = default;

Ready ReadyWait::wait(int ms) {
  Ready r;
  WSAPOLLFD fds[2] = {};
  fds[0].fd = listener_;
  fds[0].events = POLLRDNORM;
  fds[1].fd = waker_;
  fds[1].events = POLLRDNORM;
  // A timeout (0) or an error (negative) leaves both flags false. Several threads may see the same
  // connection; one that comes too late gets Kind::None from accept_one, as the listener is
  // non-blocking.
  if (WSAPoll(fds, 2, ms) > 0) {
    r.connection = (fds[0].revents & POLLRDNORM) != 0;
    r.woken = (fds[1].revents & POLLRDNORM) != 0;
  }
  return r;
}

}  // namespace lw
