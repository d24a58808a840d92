#pragma once
// The operating system's socket calls the server needs, behind one
// interface: sockets_posix.cpp for Linux, sockets_win.cpp for Windows. The
// server itself holds no platform branch.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/socket_handle.hpp"

namespace lw {

// Starts the socket library where the system has one to start (Winsock);
// throws std::runtime_error when it cannot start. Safe to call often.
void start_sockets();

void close_socket(SocketHandle s);
// Ends both directions of a connection another thread is blocked on: its
// read or send returns at once.
void cut_socket(SocketHandle s);
void set_blocking(SocketHandle s, bool blocking);
// Fixes how many bytes the system holds for sending (SO_SNDBUF).
void set_send_buffer(SocketHandle s, int bytes);

// How long one blocked receive (SO_RCVTIMEO) or send (SO_SNDTIMEO) on s may
// wait before it fails.
void set_receive_wait(SocketHandle s, std::chrono::milliseconds wait);
void set_send_wait(SocketHandle s, std::chrono::milliseconds wait);
// Sends small writes at once (TCP_NODELAY): a reply is written whole anyway.
void send_without_delay(SocketHandle s);

// One blocking receive of at most n bytes: how many came, 0 at the end of
// the stream, -1 on failure or when the wait ran out.
long receive_some(SocketHandle s, char* buf, size_t n);
// One blocking send of head and then body in one call: how many bytes the
// system took (counted from head's start); 0 when a signal interrupted it
// before it sent anything (try again); -1 when the client is gone or the
// wait ran out. A client gone away never raises SIGPIPE.
long send_some(SocketHandle s, std::string_view head, std::string_view body);
// Ends the sending direction of a connection; false when the system refuses.
bool end_sending(SocketHandle s);

// A fresh IPv4 TCP socket bound to 0.0.0.0:port the way the server binds:
// with address reuse, so connections of an earlier run still waiting out
// their close (TIME_WAIT) do not keep a restart off its port. On Windows the
// same effect needs no option, and exclusive use keeps another program from
// binding the port beside us. NO_SOCKET when the port cannot be bound.
SocketHandle bind_port(int port);

// A blocking IPv4 TCP socket connected to 127.0.0.1:port, or NO_SOCKET when
// nothing listens there (a loopback connect is answered at once).
SocketHandle connect_loopback(int port);

// The port a bound socket holds; 0 when it cannot be read.
int bound_port(SocketHandle s);

// Starts listening with the longest queue the system allows: under a burst
// of new connections a short queue makes the kernel drop them, and clients
// then wait out SYN retries of whole seconds. False on failure.
bool listen_long(SocketHandle s);

struct Accepted {
  enum class Kind {
    Connection,  // sock and addr hold the new connection, in blocking mode
    None,        // nothing more is queued
    Failed,      // e.g. out of file handles: the queue stays full, pause first
  };
  Kind kind = Kind::None;
  SocketHandle sock = NO_SOCKET;
  uint32_t addr = 0;  // the peer's IPv4 address, host order
};
// Takes one queued connection off a non-blocking listener.
Accepted accept_one(SocketHandle listener);

// Dotted-quad text of an IPv4 address in host order.
std::string address_text(uint32_t addr);

// Waits up to ms for the socket to be readable (a pause that a wake-up ends early).
void wait_readable(SocketHandle s, int ms);

// How long the accept loop waits for a connection or the wake-up when no
// connection waits for a slot: on POSIX without end (-1); Windows keeps a
// half-second look as well, in case a wake-up is lost.
extern const int ACCEPT_IDLE_WAIT_MS;

// Makes a client hanging up during a send a failed send, not a signal that
// ends the process (POSIX's SIGPIPE; nothing to do on Windows).
void ignore_broken_pipes();

// Wakes the accept loop from another thread or a signal handler: a pipe on
// POSIX, a loopback datagram socket on Windows (its poll takes only sockets).
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  SocketHandle handle() const { return read_; }
  // Async-signal-safe.
  void wake() noexcept;
  // Reads away what wake() wrote.
  void clear() noexcept;

 private:
  SocketHandle read_ = NO_SOCKET, write_ = NO_SOCKET;
  unsigned char to_[16] = {};  // Windows: the address wake() sends to
};

struct Ready {
  bool connection = false;  // the listener has a connection to accept
  bool woken = false;       // the wake-up was written
};

// One accepting thread's wait for a connection or the wake-up. On Linux an
// epoll set of its own, with the listener marked exclusive, so a new
// connection wakes one waiting thread instead of every one of them; on
// Windows (and should epoll fail) a plain poll.
class ReadyWait {
 public:
  ReadyWait(SocketHandle listener, SocketHandle waker);
  ~ReadyWait();
  ReadyWait(const ReadyWait&) = delete;
  ReadyWait& operator=(const ReadyWait&) = delete;
  // ms < 0 waits without end.
  Ready wait(int ms);

 private:
  SocketHandle listener_, waker_;
  int ep_ = -1;
};

}  // namespace lw
