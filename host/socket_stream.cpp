// The stream over the socket calls of sockets.hpp; what only some systems
// can do (sending without waiting, sending a file from the page cache) lives
// in socket_stream_posix.cpp and socket_stream_win.cpp.
#include "host/socket_stream.hpp"

#include <algorithm>
#include <chrono>

#include "host/sockets.hpp"

namespace lw {

SocketStream::SocketStream(SocketHandle s, int idle_seconds) : s_(s), idle_seconds_(idle_seconds) {
  set_receive_wait(s_, std::chrono::seconds(idle_seconds));
  set_send_wait(s_, std::chrono::seconds(idle_seconds));
  send_without_delay(s_);
}

void SocketStream::limit_wait(std::chrono::milliseconds wait) {
  // Zero would mean no limit at all.
  wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(idle_seconds_ * 1000));
  set_receive_wait(s_, wait);
}

long SocketStream::recv(char* buf, size_t n) { return receive_some(s_, buf, n); }

bool SocketStream::send_all(std::string_view bytes) { return send_all(bytes, {}); }

bool SocketStream::send_all(std::string_view head, std::string_view body) {
  while (!head.empty() || !body.empty()) {
    // Each blocked send waits no longer than what is left of the reply's
    // time; a client that reads too slowly loses the connection.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(send_deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (left < std::chrono::seconds(idle_seconds_)) {
      set_send_wait(s_, left);
    }
    const long sent = send_some(s_, head, body);
    if (sent == 0) continue;  // interrupted: the time left is measured again
    if (sent < 0) return false;
    const size_t n = static_cast<size_t>(sent);
    size_t from_head = std::min(n, head.size());
    head.remove_prefix(from_head);
    body.remove_prefix(n - from_head);
  }
  return true;
}

void SocketStream::finish(bool drain) {
  if (!drain) return;
  if (!end_sending(s_)) return;
  set_receive_wait(s_, std::chrono::seconds(1));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  char buf[16384];
  while (std::chrono::steady_clock::now() < until && recv(buf, sizeof buf) > 0) {
  }
}

}  // namespace lw
