// Windows has no call that sends without waiting in this stream's blocking
// mode, nor one that sends a file from the page cache the way sendfile
// does: the server sends such replies through send_all.
#include "host/socket_stream.hpp"

namespace lw {

bool SocketStream::send_now(std::string_view&, std::string_view&) { return false; }

SocketStream::FileSent SocketStream::send_file(std::string_view, const std::string&, int64_t, std::chrono::milliseconds,
                                               const std::function<void()>&) {
  return FileSent::Unsupported;
}

}  // namespace lw
