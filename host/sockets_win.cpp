// Windows: the socket calls of sockets.hpp, through Winsock. The POSIX forms
// live in sockets_posix.cpp.
#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <stdexcept>

#include "host/sockets.hpp"

namespace lw {

static_assert(NO_SOCKET == INVALID_SOCKET);

void start_sockets() {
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

SocketHandle bind_port(int port) {
  start_sockets();
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == NO_SOCKET) return NO_SOCKET;
  BOOL on = TRUE;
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

bool listen_long(SocketHandle s) { return ::listen(s, SOMAXCONN) == 0; }

Accepted accept_one(SocketHandle listener) {
  sockaddr_in peer{};
  int len = sizeof peer;
  SocketHandle s = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &len);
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

Waker::Waker() {
  start_sockets();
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
  if (WSAPoll(fds, 2, ms) > 0) {
    r.connection = (fds[0].revents & POLLRDNORM) != 0;
    r.woken = (fds[1].revents & POLLRDNORM) != 0;
  }
  return r;
}

}  // namespace lw

#endif  // _WIN32
