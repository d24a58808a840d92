// Sending without waiting, and sending a file from the page cache, on POSIX
// systems (Linux's sendfile).
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/socket_stream.hpp"
#include "host/sockets.hpp"

namespace lw {

bool SocketStream::send_now(std::string_view& head, std::string_view& body) {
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
}

SocketStream::FileSent SocketStream::send_file(std::string_view head, const std::string& path, int64_t size,
                                               std::chrono::milliseconds each_piece,
                                               const std::function<void()>& opened) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // UTF-8 is the system's own form
  if (fd < 0) return FileSent::NotOpened;
  opened();
  constexpr int64_t PIECE = 64 << 10;
  off_t at = 0;
  bool ok = true;
  // The head is the first piece; then the file, 64 KB a piece. A piece
  // sent in parts must be whole by its deadline.
  for (bool first = true; ok && (first || at < size); first = false) {
    send_deadline_ = std::chrono::steady_clock::now() + each_piece;
    const off_t piece_end = first ? 0 : static_cast<off_t>(std::min<int64_t>(size, at + PIECE));
    while (ok && (first ? !head.empty() : at < piece_end)) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(send_deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ok = false;
        break;
      }
      set_send_wait(s_, std::min<std::chrono::milliseconds>(left, std::chrono::seconds(idle_seconds_)));
      ssize_t sent;
      if (first) {
        sent = ::send(s_, head.data(), head.size(), MSG_NOSIGNAL | MSG_MORE);
        if (sent > 0) head.remove_prefix(static_cast<size_t>(sent));
      } else {
        sent = ::sendfile(s_, fd, &at, static_cast<size_t>(piece_end - at));
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) ok = false;  // gone, too slow, or the file shrank
    }
  }
  ::close(fd);
  return ok ? FileSent::Sent : FileSent::Failed;
}

}  // namespace lw
