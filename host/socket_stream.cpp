#include "host/socket_stream.hpp"

#include <cerrno>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace lw {

namespace {
void set_timeouts(asio::ip::tcp::socket& s, int seconds) {
#ifdef _WIN32
  DWORD ms = seconds * 1000;
  setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
#else
  timeval tv{seconds, 0};
  setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
#endif
}
}  // namespace

bool wait_readable(asio::ip::tcp::acceptor& a, int ms) {
#ifdef _WIN32
  WSAPOLLFD p{a.native_handle(), POLLRDNORM, 0};
  return WSAPoll(&p, 1, ms) > 0;
#else
  pollfd p{a.native_handle(), POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
#endif
}

SocketStream::SocketStream(asio::ip::tcp::socket& s, int idle_seconds) : s_(s) {
  set_timeouts(s_, idle_seconds);
  asio::error_code ec;
  s_.set_option(asio::ip::tcp::no_delay(true), ec);
}

// Plain recv/send on the handle: asio's blocking calls would wait past the
// socket's timeouts.
long SocketStream::recv(char* buf, size_t n) {
#ifdef _WIN32
  int got = ::recv(s_.native_handle(), buf, static_cast<int>(n), 0);
#else
  ssize_t got;
  do {
    got = ::recv(s_.native_handle(), buf, n, 0);
  } while (got < 0 && errno == EINTR);
#endif
  return got < 0 ? -1 : static_cast<long>(got);
}

bool SocketStream::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    int sent = ::send(s_.native_handle(), bytes.data(), static_cast<int>(bytes.size()), 0);
#else
    ssize_t sent = ::send(s_.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
#endif
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void SocketStream::finish(bool drain) {
  asio::error_code ec;
  s_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  if (!drain || ec) return;
  set_timeouts(s_, 1);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  char buf[16384];
  while (std::chrono::steady_clock::now() < until && recv(buf, sizeof buf) > 0) {
  }
}

}  // namespace lw
