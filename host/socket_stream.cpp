#include "host/socket_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#endif

namespace lw {

namespace {

void set_timeout(SocketHandle s, int option, std::chrono::milliseconds wait) {
#ifdef _WIN32
  DWORD ms = static_cast<DWORD>(wait.count());
  setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms);
#else
  timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
  setsockopt(s, SOL_SOCKET, option, &tv, sizeof tv);
#endif
}

}  // namespace

SocketStream::SocketStream(SocketHandle s, int idle_seconds) : s_(s), idle_seconds_(idle_seconds) {
  set_timeout(s_, SO_RCVTIMEO, std::chrono::seconds(idle_seconds));
  set_timeout(s_, SO_SNDTIMEO, std::chrono::seconds(idle_seconds));
  int on = 1;
  setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void SocketStream::limit_wait(std::chrono::milliseconds wait) {
  // Zero would mean no limit at all.
  wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(idle_seconds_ * 1000));
  set_timeout(s_, SO_RCVTIMEO, wait);
}

long SocketStream::recv(char* buf, size_t n) {
#ifdef _WIN32
  int got = ::recv(s_, buf, static_cast<int>(std::min<size_t>(n, 1 << 30)), 0);
#else
  ssize_t got;
  do {
    got = ::recv(s_, buf, n, 0);
  } while (got < 0 && errno == EINTR);
#endif
  return got < 0 ? -1 : static_cast<long>(got);
}

bool SocketStream::send_all(std::string_view bytes) { return send_all(bytes, {}); }

bool SocketStream::send_all(std::string_view head, std::string_view body) {
  while (!head.empty() || !body.empty()) {
    // Each blocked send waits no longer than what is left of the reply's
    // time; a client that reads too slowly loses the connection.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(send_deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (left < std::chrono::seconds(idle_seconds_)) {
      set_timeout(s_, SO_SNDTIMEO, left);
    }
#ifdef _WIN32
    WSABUF parts[2] = {{static_cast<ULONG>(std::min<size_t>(head.size(), 1 << 30)), const_cast<char*>(head.data())},
                       {static_cast<ULONG>(std::min<size_t>(body.size(), 1 << 30)), const_cast<char*>(body.data())}};
    DWORD sent = 0;
    if (WSASend(s_, head.empty() ? parts + 1 : parts, head.empty() ? 1 : 2, &sent, 0, nullptr, nullptr) != 0)
      return false;
    if (sent == 0) return false;
    size_t n = sent;
#else
    iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
    msghdr msg{};
    msg.msg_iov = head.empty() ? parts + 1 : parts;
    msg.msg_iovlen = head.empty() ? 1 : 2;
    // MSG_NOSIGNAL: a client gone away is a failed send, not a signal.
    ssize_t sent = ::sendmsg(s_, &msg, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    size_t n = static_cast<size_t>(sent);
#endif
    size_t from_head = std::min(n, head.size());
    head.remove_prefix(from_head);
    body.remove_prefix(n - from_head);
  }
  return true;
}

bool SocketStream::send_now(std::string_view& head, std::string_view& body) {
#ifdef _WIN32
  (void)head;
  (void)body;
  return false;
#else
  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
  msghdr msg{};
  msg.msg_iov = head.empty() ? parts + 1 : parts;
  msg.msg_iovlen = head.empty() ? 1 : 2;
  ssize_t sent;
  do {
    sent = ::sendmsg(s_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  size_t n = sent > 0 ? static_cast<size_t>(sent) : 0;
  size_t from_head = std::min(n, head.size());
  head.remove_prefix(from_head);
  body.remove_prefix(n - from_head);
  return head.empty() && body.empty();
#endif
}

bool SocketStream::send_file(std::string_view head, int fd, int64_t size, std::chrono::milliseconds each_piece) {
#ifdef _WIN32
  (void)head;
  (void)fd;
  (void)size;
  (void)each_piece;
  return false;
#else
  constexpr int64_t PIECE = 64 << 10;
  off_t at = 0;
  // The head is the first piece; then the file, 64 KB a piece. A piece
  // sent in parts must be whole by its deadline.
  for (bool first = true; first || at < size; first = false) {
    send_deadline_ = std::chrono::steady_clock::now() + each_piece;
    const off_t piece_end = first ? 0 : static_cast<off_t>(std::min<int64_t>(size, at + PIECE));
    while (first ? !head.empty() : at < piece_end) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(send_deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      set_timeout(s_, SO_SNDTIMEO, std::min<std::chrono::milliseconds>(left, std::chrono::seconds(idle_seconds_)));
      ssize_t sent;
      if (first) {
        sent = ::send(s_, head.data(), head.size(), MSG_NOSIGNAL | MSG_MORE);
        if (sent > 0) head.remove_prefix(static_cast<size_t>(sent));
      } else {
        sent = ::sendfile(s_, fd, &at, static_cast<size_t>(piece_end - at));
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;  // gone, too slow, or the file shrank
    }
  }
  return true;
#endif
}

void SocketStream::finish(bool drain) {
  if (!drain) return;
#ifdef _WIN32
  bool ok = ::shutdown(s_, SD_SEND) == 0;
#else
  bool ok = ::shutdown(s_, SHUT_WR) == 0;
#endif
  if (!ok) return;
  set_timeout(s_, SO_RCVTIMEO, std::chrono::seconds(1));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  char buf[16384];
  while (std::chrono::steady_clock::now() < until && recv(buf, sizeof buf) > 0) {
  }
}

}  // namespace lw
