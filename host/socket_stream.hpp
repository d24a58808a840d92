#pragma once
// A connected socket as a ByteStream, with the idle limit on every read and
// write. Plain system calls on the handle: one connection, one thread,
// blocking reads bounded by the socket's own timeouts.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/socket_handle.hpp"
#include "http/stream.hpp"

namespace lw {

class SocketStream : public ByteStream {
 public:
  // s must be in blocking mode. The stream does not own it.
  SocketStream(SocketHandle s, int idle_seconds);
  long recv(char* buf, size_t n) override;
  bool send_all(std::string_view bytes) override;
  void limit_wait(std::chrono::milliseconds wait) override;
  // Head and body in one system call where the system offers it, so the
  // body is not copied behind the head first. Fails once the deadline set by
  // send_by has passed.
  bool send_all(std::string_view head, std::string_view body);
  // Sends what the system takes without waiting and drops it from head and
  // body; true when nothing is left. Where the system cannot send without
  // waiting, sends nothing and says false.
  bool send_now(std::string_view& head, std::string_view& body);
  // The head, then size bytes of the file at path from its start, sent by
  // the system from the page cache (sendfile) in pieces, each of which (the
  // head the first) must be taken within each_piece of the one before; the
  // head is held back to leave with the file's first bytes. opened runs once
  // the file is open, before anything is sent. Failed once a piece is late,
  // the client has gone (which never raises SIGPIPE: the server ignores it)
  // or the file is shorter. Where the system has no such call (Windows),
  // sends nothing and says Unsupported.
  enum class FileSent { Sent, Failed, NotOpened, Unsupported };
  FileSent send_file(std::string_view head, const std::string& path, int64_t size, std::chrono::milliseconds each_piece,
                     const std::function<void()>& opened);
  // Every later send must be done by then.
  void send_by(std::chrono::steady_clock::time_point deadline) { send_deadline_ = deadline; }
  // When drain is set, ends our sending side and reads what the client still
  // sends (for at most a short while) so that closing does not reset a reply
  // the client has not read yet. Otherwise nothing: the close that follows
  // ends the connection the same way.
  void finish(bool drain);

 private:
  SocketHandle s_;
  int idle_seconds_;
  std::chrono::steady_clock::time_point send_deadline_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace lw
