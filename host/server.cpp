#include "host/server.hpp"

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/admission.hpp"
#include "host/app.hpp"
#include "host/lan.hpp"
#include "host/private_files.hpp"
#include "host/socket_stream.hpp"
#include "host/sockets.hpp"
#include "host/threads.hpp"
#include "base/fs_path.hpp"
#include "http/limits.hpp"
#include "http/read_request.hpp"
#include "store/backup.hpp"
#include "store/backup_auto.hpp"
#include "store/db.hpp"
#include "store/disk_reserve.hpp"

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

// An accepted connection not yet closed.
struct Conn {
  Admission::Id id = 0;
  SocketHandle sock = NO_SOCKET;
  uint32_t addr = 0;        // the peer's IPv4 address, host order
  Clock::time_point since;  // accepted at
};

// The connection slots, shared by the accepting threads and the connection
// threads: the admission policy under a mutex, and what its answers mean for
// the sockets (start a thread, close, cut). Held by shared_ptr so that a
// thread still serving when the server object goes away stays valid.
class Slots : public std::enable_shared_from_this<Slots> {
 public:
  Slots(ServerInfo info, const ServerLimits& limits)
      : info_(std::move(info)), limits_(limits), policy_(limits.admission) {}

  // Takes a newly accepted connection: a thread now, a place in the queue,
  // or (with the queue full) closed at once.
  void admit(SocketHandle sock, uint32_t addr) {
    std::vector<Conn> start;
    {
      std::lock_guard<std::mutex> lock(m_);
      Conn c{next_id_++, sock, addr, Clock::now()};
      switch (policy_.arrive(c.id, addr, c.since)) {
        case Admission::Verdict::Run:
          conns_[c.id] = c;
          start.push_back(c);
          break;
        case Admission::Verdict::Wait: conns_[c.id] = c; break;
        case Admission::Verdict::Refuse: close_socket(sock); break;
      }
    }
    launch(start);
  }

  // Cuts the slow connections the policy names so that starved ones get a
  // slot: a cut connection's blocked read returns at once and its thread
  // ends. True while a connection still waits that may run.
  bool make_room() {
    std::lock_guard<std::mutex> lock(m_);
    for (Admission::Id id : policy_.to_cut(Clock::now())) cut_socket(conns_.at(id).sock);
    return policy_.starved();
  }

  // Closes every connection still waiting for a thread (the server stops).
  void drop_waiting() {
    std::lock_guard<std::mutex> lock(m_);
    for (Admission::Id id : policy_.drop_waiting()) {
      close_socket(conns_.at(id).sock);
      conns_.erase(id);
    }
  }

 private:
  void launch(const std::vector<Conn>& start) {
    for (const Conn& c : start) {
      std::shared_ptr<Slots> self = shared_from_this();
      bool ok = start_thread([self, c] {
        try {
          self->serve(c);
        } catch (...) {
          report_failure("연결 처리", std::current_exception());
        }
        self->finished(c);
      });
      if (!ok) finished(c);  // no thread to be had: the connection is dropped
    }
  }

  void serve(const Conn& c);
  void reply(SocketStream& stream, const Conn& c, std::string_view head, std::string_view body);
  void reply_file(SocketStream& stream, const Conn& c, std::string_view head, const ReplyFile& file);

  // The connection's thread is done with it: closes it, frees its slot and
  // starts the waiting connections that may now run.
  void finished(const Conn& c) {
    std::vector<Conn> start;
    {
      std::lock_guard<std::mutex> lock(m_);
      close_socket(c.sock);
      conns_.erase(c.id);
      for (Admission::Id id : policy_.leave(c.id, Clock::now())) start.push_back(conns_.at(id));
    }
    launch(start);
  }

  const ServerInfo info_;
  const ServerLimits limits_;
  std::mutex m_;
  Admission policy_;
  Admission::Id next_id_ = 1;
  std::unordered_map<Admission::Id, Conn> conns_;  // every connection the policy knows
};

// One connection, top to bottom: read the request, dispatch it, reply.
void Slots::serve(const Conn& c) {
  SocketStream stream(c.sock, IDLE_SECONDS);
  if (limits_.send_buffer > 0) set_send_buffer(c.sock, limits_.send_buffer);
  RequestReader reader(stream, c.since + limits_.head, c.since + limits_.request);
  Incoming in = read_request(reader, c.addr, RouteHeadRules(info_, address_text(c.addr)));
  {
    std::lock_guard<std::mutex> lock(m_);
    policy_.head_done(c.id);
  }
  bool drain = in.drain;
  if (in.kind == Incoming::Kind::Page) {
    reply(stream, c, in.page, {});
  } else if (in.kind == Incoming::Kind::Request || in.kind == Incoming::Kind::Refused) {
    in.req.ip = address_text(c.addr);
    Served out = dispatch(in, info_);
    if (out.file)
      reply_file(stream, c, out.head, *out.file);
    else if (!out.head.empty())
      reply(stream, c, out.head, out.body);
    drain = out.drain;
  }
  stream.finish(drain);
}

// Most replies go out in one call without waiting. One that does not is
// taken by a client too slow to keep its slot when others wait for one,
// and it must be taken whole within the reply's time.
void Slots::reply(SocketStream& stream, const Conn& c, std::string_view head, std::string_view body) {
  if (stream.send_now(head, body)) return;
  auto now = Clock::now();
  stream.send_by(now + limits_.reply);
  {
    std::lock_guard<std::mutex> lock(m_);
    policy_.replying(c.id, Clock::now());
  }
  stream.send_all(head, body);
  std::lock_guard<std::mutex> lock(m_);
  policy_.reply_done(c.id);
}

// A file body goes out in pieces. Its time is bounded by progress, not as
// a whole: each piece must be taken within the reply's time, so a large
// copy reaches a slow link and a client that stops reading loses the
// connection. A file of the web client goes from the page cache to the
// socket by sendfile where the system has it (not on Windows); a temporary
// copy (a backup download) is read a piece at a time and sent from memory,
// because over loopback sendfile let the kernel take a whole copy for a
// reader that had stopped (tests/http/spine_test.cpp, Bounds).
void Slots::reply_file(SocketStream& stream, const Conn& c, std::string_view head, const ReplyFile& file) {
  if (!file.temporary) {
    const auto sent = stream.send_file(head, file.path, file.size, limits_.reply, [&] {
      std::lock_guard<std::mutex> lock(m_);
      policy_.replying(c.id, Clock::now());
    });
    // Not opened: nothing to send, the client sees the connection close. A
    // file shorter than announced ends the sending: the client sees the cut.
    if (sent == SocketStream::FileSent::NotOpened) return;
    if (sent != SocketStream::FileSent::Unsupported) {
      std::lock_guard<std::mutex> lock(m_);
      policy_.reply_done(c.id);
      return;
    }
  }
  constexpr size_t PIECE = 64u << 10;
  std::ifstream in(utf8_path(file.path), std::ios::binary);
  if (!in) return;  // nothing to send: the client sees the connection close
  {
    std::lock_guard<std::mutex> lock(m_);
    policy_.replying(c.id, Clock::now());
  }
  std::string piece(PIECE, '\0');
  stream.send_by(Clock::now() + limits_.reply);
  bool ok = stream.send_all(head, {});
  for (int64_t left = file.size; ok && left > 0;) {
    in.read(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(left, PIECE)));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) break;  // shorter than announced: the client sees the cut
    left -= static_cast<int64_t>(got);
    stream.send_by(Clock::now() + limits_.reply);
    ok = stream.send_all(std::string_view(piece.data(), got), {});
  }
  std::lock_guard<std::mutex> lock(m_);
  policy_.reply_done(c.id);
}

class SocketServer : public Server {
 public:
  SocketServer(SocketHandle listener, const Paths& paths, Env env, const ServerLimits& limits,
               const std::string& instance_token)
      : listener_(listener), port_(bound_port(listener)) {
    if (!listen_long(listener_)) {
      close_socket(listener_);
      throw std::runtime_error("포트 " + std::to_string(port_) + "에서 연결을 받을 수 없습니다");
    }
    // Non-blocking, so one wake-up takes every connection already queued.
    set_blocking(listener_, false);
    // A client that hangs up while a file is sent to it fails the send.
    ignore_broken_pipes();
    ServerInfo info;
    info.static_dir = paths.static_dir();
    info.twin_dir = paths.twin_dir();
    info.db_path = paths.db();
    info.data_dir = paths.data;
    info.port = port_;
    info.instance_token = instance_token;
    info.lan_ips = &recent_lan_ips;
    info.busy_give_up = limits.busy_give_up;
    info.env = std::move(env);
    slots_ = std::make_shared<Slots>(std::move(info), limits);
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
      int wait_ms = starved ? 100 : ACCEPT_IDLE_WAIT_MS;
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
      Accepted a = accept_one(listener_);
      if (a.kind == Accepted::Kind::None) return;
      if (a.kind == Accepted::Kind::Failed) {
        // E.g. out of file handles: the queue stays full, so the wait would
        // return at once; a short pause lets connections end first.
        wait_readable(waker_.handle(), 50);
        return;
      }
      slots_->admit(a.sock, a.addr);
    }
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

PortTaken::PortTaken(int port)
    : std::runtime_error("포트 " + std::to_string(port) +
                         "을 쓸 수 없습니다: 다른 프로그램이 이미 쓰고 있습니다. 그 프로그램을 끄거나 설정에서 다른 "
                         "포트를 지정한 다음 다시 시작하세요.") {}

std::unique_ptr<Server> make_server(int port, const Paths& paths, Env env, const ServerLimits& limits,
                                    const std::string& instance_token, bool exact_port) {
  if (!env.clock || !env.random || !env.copier)
    throw std::invalid_argument("make_server: the environment lacks a part");
  static std::once_flag tuned;
  std::call_once(tuned, tune_allocator);
  make_data_private(paths.data);
  init_db(paths.db());
  ensure_reserve(paths.data, paths.db());
  start_startup_copy(env, paths.db(), backups_dir(paths.data));
  if (exact_port && (port < 1 || port > 65535)) throw std::runtime_error("포트 번호가 1에서 65535 사이가 아닙니다");
  int found = exact_port ? port : find_port(port);
  recent_lan_ips();  // the first request then finds the addresses ready
  SocketHandle listener = bind_port(found);
  if (listener == NO_SOCKET) {
    if (exact_port) throw PortTaken(port);
    throw std::runtime_error("사용 가능한 포트가 없습니다");
  }
  return std::make_unique<SocketServer>(listener, paths, std::move(env), limits, instance_token);
}

}  // namespace lw
