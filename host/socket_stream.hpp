#pragma once
// A connected socket as a ByteStream, with the idle limit on every read.
#include <asio.hpp>

#include "http/stream.hpp"

namespace lw {

// True when the acceptor has a connection waiting, within ms milliseconds.
bool wait_readable(asio::ip::tcp::acceptor& a, int ms);

class SocketStream : public ByteStream {
 public:
  SocketStream(asio::ip::tcp::socket& s, int idle_seconds);
  long recv(char* buf, size_t n) override;
  bool send_all(std::string_view bytes) override;
  // Ends our sending side; when drain is set, reads what the client still
  // sends (for at most a short while) so that closing does not reset a reply
  // the client has not read yet.
  void finish(bool drain);

 private:
  asio::ip::tcp::socket& s_;
};

}  // namespace lw
