#pragma once
// The connection as the HTTP layer sees it: bytes in, bytes out.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace lw {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to n bytes into buf: the count, 0 at the peer's end of stream, -1 when
  // the peer stays silent past the idle limit or the connection fails.
  virtual long recv(char* buf, size_t n) = 0;
  // All bytes or false.
  virtual bool send_all(std::string_view bytes) = 0;
  // From now on a recv waits at most this long (and never longer than the
  // idle limit) before it counts as silence. Streams that never wait ignore it.
  virtual void limit_wait(std::chrono::milliseconds) {}
};

}  // namespace lw
