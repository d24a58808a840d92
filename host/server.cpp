#include "host/server.hpp"

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#endif

#include "host/app.hpp"
#include "host/lan.hpp"
#include "host/socket_stream.hpp"
#include "host/threads.hpp"
#include "http/limits.hpp"
#include "http/read_request.hpp"
#include "store/backup.hpp"
#include "store/backup_auto.hpp"
#include "store/db.hpp"

namespace lw {

namespace {

using Clock = std::chrono::steady_clock;

// Threads that accept connections, each starting the connections it takes.
// Starting a thread costs its starter the new thread's wake-up on another
// CPU, a few tens of microseconds; one accepting thread then caps the server
// near 20,000 connections a second, below what the request threads can
// serve on a machine with many CPUs. A second one lifts that cap; more
// mostly contend for the listener's lock.
int acceptor_count() { return std::thread::hardware_concurrency() >= 8 ? 2 : 1; }

#ifdef _WIN32
constexpr SocketHandle NO_SOCKET = INVALID_SOCKET;
void close_socket(SocketHandle s) { ::closesocket(s); }
void cut_socket(SocketHandle s) { ::shutdown(s, SD_BOTH); }
using PollFd = WSAPOLLFD;
constexpr short READABLE = POLLRDNORM;
int poll_sockets(PollFd* fds, unsigned n, int ms) { return WSAPoll(fds, n, ms); }

void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock을 시작할 수 없습니다");
    return true;
  }();
  (void)started;
}
#else
constexpr SocketHandle NO_SOCKET = -1;
void close_socket(SocketHandle s) { ::close(s); }
void cut_socket(SocketHandle s) { ::shutdown(s, SHUT_RDWR); }
using PollFd = pollfd;
constexpr short READABLE = POLLIN;
int poll_sockets(PollFd* fds, unsigned n, int ms) { return ::poll(fds, n, ms); }
void start_winsock() {}
#endif

// The listen queue as long as the system allows: under a burst of new
// connections a short queue makes the kernel drop them, and clients then
// wait out SYN retries of whole seconds.
int listen_backlog() {
#ifndef _WIN32
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int n = 0;
  if (in >> n && n > 0) return n;
#endif
  return SOMAXCONN;
}

// A fresh IPv4 TCP socket bound to 0.0.0.0:port the way the server binds:
// with address reuse, so connections of an earlier run still waiting out
// their close (TIME_WAIT) do not keep a restart off its port. On Windows the
// same effect needs no option, and SO_EXCLUSIVEADDRUSE keeps another program
// from binding the port beside us. NO_SOCKET when the port cannot be bound.
SocketHandle bind_port(int port) {
  start_winsock();
#ifdef _WIN32
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == NO_SOCKET) return NO_SOCKET;
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
#else
  SocketHandle s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s == NO_SOCKET) return NO_SOCKET;
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close_socket(s);
    return NO_SOCKET;
  }
  return s;
}

void set_blocking(SocketHandle s, bool blocking) {
#ifdef _WIN32
  u_long nb = blocking ? 0 : 1;
  ioctlsocket(s, FIONBIO, &nb);
#else
  int flags = fcntl(s, F_GETFL, 0);
  fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
#endif
}

// Wakes the accept loop from another thread or a signal handler: a pipe on
// POSIX, a loopback datagram socket on Windows (its poll takes only sockets).
class Waker {
 public:
  Waker() {
#ifdef _WIN32
    read_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    if (read_ == NO_SOCKET || ::bind(read_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        getsockname(read_, reinterpret_cast<sockaddr*>(&to_), &len) != 0)
      throw std::runtime_error("서버를 준비할 수 없습니다 (wake-up socket)");
    set_blocking(read_, false);
    write_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
#else
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("서버를 준비할 수 없습니다 (pipe)");
    read_ = p[0];
    write_ = p[1];
#endif
  }
  ~Waker() {
    close_socket(read_);
    close_socket(write_);
  }
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  SocketHandle handle() const { return read_; }

  // Async-signal-safe.
  void wake() noexcept {
    char b = 1;
#ifdef _WIN32
    ::sendto(write_, &b, 1, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
#else
    ssize_t ignored = ::write(write_, &b, 1);
    (void)ignored;
#endif
  }

  void clear() noexcept {
    char buf[64];
#ifdef _WIN32
    while (::recv(read_, buf, sizeof buf, 0) > 0) {
    }
#else
    while (::read(read_, buf, sizeof buf) > 0) {
    }
#endif
  }

 private:
  SocketHandle read_ = NO_SOCKET, write_ = NO_SOCKET;
#ifdef _WIN32
  sockaddr_in to_{};
#endif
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
  ReadyWait(SocketHandle listener, SocketHandle waker) : listener_(listener), waker_(waker) {
#ifndef _WIN32
    ep_ = epoll_create1(EPOLL_CLOEXEC);
    if (ep_ < 0) return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.u32 = 0;
    bool ok = epoll_ctl(ep_, EPOLL_CTL_ADD, listener_, &ev) == 0;
    ev.events = EPOLLIN;  // every thread sees the stop
    ev.data.u32 = 1;
    ok = ok && epoll_ctl(ep_, EPOLL_CTL_ADD, waker_, &ev) == 0;
    if (!ok) {
      ::close(ep_);
      ep_ = -1;
    }
#endif
  }
  ~ReadyWait() {
#ifndef _WIN32
    if (ep_ >= 0) ::close(ep_);
#endif
  }
  ReadyWait(const ReadyWait&) = delete;
  ReadyWait& operator=(const ReadyWait&) = delete;

  Ready wait(int ms) {
    Ready r;
#ifndef _WIN32
    if (ep_ >= 0) {
      epoll_event evs[2];
      int n = epoll_wait(ep_, evs, 2, ms);
      for (int i = 0; i < n; ++i) (evs[i].data.u32 == 0 ? r.connection : r.woken) = true;
      return r;
    }
#endif
    PollFd fds[2] = {};
    fds[0].fd = listener_;
    fds[0].events = READABLE;
    fds[1].fd = waker_;
    fds[1].events = READABLE;
    if (poll_sockets(fds, 2, ms) > 0) {
      r.connection = (fds[0].revents & READABLE) != 0;
      r.woken = (fds[1].revents & READABLE) != 0;
    }
    return r;
  }

 private:
  SocketHandle listener_, waker_;
#ifndef _WIN32
  int ep_ = -1;
#endif
};

// An accepted connection not yet closed.
struct Conn {
  SocketHandle sock = NO_SOCKET;
  uint32_t addr = 0;       // the peer's IPv4 address, host order
  Clock::time_point since;  // accepted at
};

// A connection whose thread is still reading the request head.
struct Reading {
  SocketHandle sock;
  Clock::time_point since;  // its thread started (a wait in the queue does not count)
  bool cut = false;
};

// The connection slots, shared by the accept loop and the connection
// threads. At most MAX_CONNECTIONS connections have a thread, at most
// ADDRESS_SHARE of them from one address, so one client cannot take every
// slot; the others wait here, accepted, without a thread, and are started
// in arrival order as slots free. Held by shared_ptr so that a thread still
// serving when the server object goes away stays valid.
class Slots : public std::enable_shared_from_this<Slots> {
 public:
  explicit Slots(ServerInfo info) : info_(std::move(info)) {}

  // Takes a newly accepted connection: a thread now, a place in the queue,
  // or (with the queue full) closed at once.
  void admit(Conn c) {
    std::vector<Started> start;
    {
      std::lock_guard<std::mutex> lock(m_);
      // With a slot free, whoever waits is from an address at its share.
      if (may_run(c.addr)) {
        start.push_back(take(c));
      } else if (waiting_.size() < MAX_WAITING) {
        waiting_.push_back(c);
      } else {
        close_socket(c.sock);
      }
    }
    launch(start);
  }

  // When every slot is taken while connections that their address's share
  // would let in wait, cuts as many of the connections that have been
  // reading their head longest, each once that is at least HEAD_EVICT_MS: a
  // slow client then cannot keep a normal request out. True while such a
  // connection still waits.
  bool make_room() {
    std::lock_guard<std::mutex> lock(m_);
    if (running_ < MAX_CONNECTIONS) return false;
    size_t starved = 0;
    for (const Conn& w : waiting_) {
      auto it = per_address_.find(w.addr);
      if (it == per_address_.end() || it->second < ADDRESS_SHARE) ++starved;
    }
    if (starved == 0) return false;
    size_t cut = 0;  // cut already, their threads about to end
    for (const Reading& r : reading_) cut += r.cut ? 1 : 0;
    auto cutoff = Clock::now() - std::chrono::milliseconds(HEAD_EVICT_MS);
    for (Reading& r : reading_) {  // oldest first
      if (cut >= starved || r.since > cutoff) break;
      if (r.cut) continue;
      cut_socket(r.sock);  // its blocked read returns at once; the thread then ends
      r.cut = true;
      ++cut;
    }
    return true;
  }

  // Closes every connection still waiting for a thread (the server stops).
  void drop_waiting() {
    std::lock_guard<std::mutex> lock(m_);
    for (const Conn& w : waiting_) close_socket(w.sock);
    waiting_.clear();
  }

 private:
  struct Started {
    Conn conn;
    std::list<Reading>::iterator reading;
  };

  bool may_run(uint32_t addr) {
    if (running_ >= MAX_CONNECTIONS) return false;
    auto it = per_address_.find(addr);
    return it == per_address_.end() || it->second < ADDRESS_SHARE;
  }

  // Under the lock: counts the connection in and lists it as reading.
  Started take(const Conn& c) {
    ++running_;
    ++per_address_[c.addr];
    reading_.push_back(Reading{c.sock, Clock::now()});
    return Started{c, std::prev(reading_.end())};
  }

  // Under the lock: the connection has left the head, or its thread ended.
  void head_done(std::list<Reading>::iterator& it) {
    if (it == reading_.end()) return;
    reading_.erase(it);
    it = reading_.end();
  }

  void launch(std::vector<Started>& start) {
    for (Started& s : start) {
      std::shared_ptr<Slots> self = shared_from_this();
      bool ok = start_thread([self, s]() mutable {
        try {
          self->serve(s);
        } catch (...) {
          report_failure("connection", std::current_exception());
        }
        self->finished(s);
      });
      if (!ok) finished(s);  // no thread to be had: the connection is dropped
    }
  }

  void serve(Started& s);

  // The connection's thread is done with it: closes it, frees its slot and
  // starts the first waiting connections that may now run.
  void finished(Started& s) {
    std::vector<Started> start;
    {
      std::lock_guard<std::mutex> lock(m_);
      head_done(s.reading);
      close_socket(s.conn.sock);
      --running_;
      auto it = per_address_.find(s.conn.addr);
      assert(it != per_address_.end() && it->second > 0);
      if (--it->second == 0) per_address_.erase(it);
      for (auto w = waiting_.begin(); w != waiting_.end() && running_ < MAX_CONNECTIONS;) {
        if (may_run(w->addr)) {
          start.push_back(take(*w));
          w = waiting_.erase(w);
        } else {
          ++w;
        }
      }
    }
    launch(start);
  }

  ServerInfo info_;
  std::mutex m_;
  int running_ = 0;
  std::unordered_map<uint32_t, int> per_address_;
  std::deque<Conn> waiting_;
  std::list<Reading> reading_;  // in the order the connections were started
};

std::string address_text(uint32_t addr) {
  in_addr a{};
  a.s_addr = htonl(addr);
  char buf[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &a, buf, sizeof buf) ? std::string(buf) : std::string();
}

// One connection, top to bottom: read the request, dispatch it, reply.
void Slots::serve(Started& s) {
  SocketStream stream(s.conn.sock, IDLE_SECONDS);
  RequestReader reader(stream, s.conn.since + std::chrono::seconds(HEAD_SECONDS),
                       s.conn.since + std::chrono::seconds(REQUEST_SECONDS));
  Incoming in = read_request(reader);
  {
    std::lock_guard<std::mutex> lock(m_);
    head_done(s.reading);
  }
  bool drain = in.drain;
  if (in.kind == Incoming::Kind::Page) {
    stream.send_all(in.page);
  } else if (in.kind == Incoming::Kind::Request || in.kind == Incoming::Kind::Refused) {
    in.req.ip = address_text(s.conn.addr);
    Served out = dispatch(in, info_);
    if (!out.head.empty()) stream.send_all(out.head, out.body);
    drain = out.drain;
  }
  stream.finish(drain);
}

class SocketServer : public Server {
 public:
  SocketServer(SocketHandle listener, const Paths& paths) : listener_(listener) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (::listen(listener_, listen_backlog()) != 0) {
      close_socket(listener_);
      throw std::runtime_error("포트 " + std::to_string(port_) + "에서 연결을 받을 수 없습니다");
    }
    // Non-blocking, so one wake-up takes every connection already queued.
    set_blocking(listener_, false);
    ServerInfo info;
    info.static_dir = paths.static_dir();
    info.db_path = paths.db();
    info.data_dir = paths.data;
    info.port = port_;
    info.lan_ips = &recent_lan_ips;
    slots_ = std::make_shared<Slots>(std::move(info));
  }

  ~SocketServer() override { close_socket(listener_); }

  void serve_forever() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      running_ = true;
    }
    // This thread accepts too; the others end when it does, at the stop.
    std::vector<std::thread> helpers;
    for (int i = 1; i < acceptor_count(); ++i) {
      try {
        helpers.emplace_back([this] { accept_until_stopped(); });
      } catch (const std::system_error&) {
        break;  // fewer accepting threads, still a working server
      }
    }
    accept_until_stopped();
    for (std::thread& t : helpers) t.join();
    slots_->drop_waiting();
    {
      std::lock_guard<std::mutex> lock(m_);
      running_ = false;
    }
    cv_.notify_all();
  }

  // One accepting thread's loop. Every one of them waits on the listener
  // and the wake-up; a stop leaves the wake-up readable (it is not cleared
  // once stop_ is set), so each of them sees it.
  void accept_until_stopped() {
    ReadyWait wait(listener_, waker_.handle());
    bool starved = false;
    while (!stop_.load()) {
      // A connection starved for a slot is looked at again shortly; else
      // the loop sleeps until a connection or the stop request arrives.
      // Windows keeps a half-second look as well, in case a wake-up is lost.
#ifdef _WIN32
      int wait_ms = starved ? 100 : 500;
#else
      int wait_ms = starved ? 100 : -1;
#endif
      Ready ready = wait.wait(wait_ms);
      if (stop_.load()) break;
      if (ready.woken) waker_.clear();
      if (ready.connection) accept_ready();
      starved = slots_->make_room();
    }
  }

  void request_stop() noexcept override {
    stop_.store(true);
    waker_.wake();
  }

  void shutdown() override {
    request_stop();
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !running_; });
  }

  int port() const override { return port_; }
  std::string host() const override { return "0.0.0.0"; }

 private:
  // Takes every connection already queued.
  void accept_ready() {
    for (;;) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
#ifdef _WIN32
      SocketHandle s = ::accept(listener_, reinterpret_cast<sockaddr*>(&peer), &len);
      if (s == NO_SOCKET) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) pause_after_error();
        return;
      }
      // Accepted sockets inherit the listener's non-blocking mode on
      // Windows; the connection thread reads with blocking calls.
      set_blocking(s, true);
#else
      // Accepted sockets do not inherit O_NONBLOCK on Linux.
      SocketHandle s = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (s < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) pause_after_error();
        return;
      }
#endif
      slots_->admit(Conn{s, ntohl(peer.sin_addr.s_addr), Clock::now()});
    }
  }

  // E.g. out of file handles: the queue stays full, so poll would return at
  // once; a short pause lets connections end first.
  void pause_after_error() {
    PollFd fd = {};
    fd.fd = waker_.handle();
    fd.events = READABLE;
    poll_sockets(&fd, 1, 50);
  }

  SocketHandle listener_;
  int port_ = 0;
  Waker waker_;
  std::shared_ptr<Slots> slots_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  bool running_ = false;
};

}  // namespace

int find_port(int start) {
  for (int p = start; p < start + 20; ++p) {
    if (p < 1 || p > 65535) continue;
    SocketHandle probe = bind_port(p);
    if (probe != NO_SOCKET) {
      close_socket(probe);
      return p;
    }
  }
  throw std::runtime_error("사용 가능한 포트가 없습니다");
}

std::unique_ptr<Server> make_server(int port, const Paths& paths) {
  static std::once_flag tuned;
  std::call_once(tuned, tune_allocator);
  init_db(paths.db());
  start_startup_copy(paths.db(), backups_dir(paths.data));
  int found = find_port(port);
  recent_lan_ips();  // the first request then finds the addresses ready
  SocketHandle listener = bind_port(found);
  if (listener == NO_SOCKET) throw std::runtime_error("사용 가능한 포트가 없습니다");
  return std::make_unique<SocketServer>(listener, paths);
}

}  // namespace lw
