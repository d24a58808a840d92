#include "host/server.hpp"

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "host/app.hpp"
#include "host/lan.hpp"
#include "host/socket_stream.hpp"
#include "host/threads.hpp"
#include "http/limits.hpp"
#include "http/reply_writer.hpp"
#include "http/request_reader.hpp"
#include "store/db.hpp"

namespace lw {

namespace {

using asio::ip::tcp;

// What connection threads share with the server. Held by shared_ptr so that
// a thread still serving when the server object goes away stays valid.
struct Shared {
  ServerInfo info;
  std::counting_semaphore<MAX_CONNECTIONS> slots{MAX_CONNECTIONS};
};

void serve_connection(tcp::socket sock, Shared& shared) {
  SocketStream stream(sock, IDLE_SECONDS);
  RequestReader reader(stream, std::chrono::steady_clock::now() + std::chrono::seconds(REQUEST_SECONDS));
  HeadResult head = reader.read_head();
  bool drain = false;
  if (head.kind == HeadResult::Kind::Error) {
    stream.send_all(error_page(head.status, head.explain));
    drain = true;
  } else if (head.kind == HeadResult::Kind::Ok) {
    asio::error_code ec;
    auto peer = sock.remote_endpoint(ec);
    head.req.ip = ec ? std::string() : peer.address().to_string();
    Served out = serve(head.req, reader, shared.info);
    if (!out.bytes.empty()) stream.send_all(out.bytes);
    drain = out.drain;
  }
  stream.finish(drain);
  asio::error_code ec;
  sock.close(ec);
}

class AsioServer : public Server {
 public:
  AsioServer(int port, const Paths& paths) : acceptor_(io_), shared_(std::make_shared<Shared>()) {
    tcp::endpoint ep(asio::ip::address_v4::any(), static_cast<unsigned short>(port));
    acceptor_.open(ep.protocol());
#ifdef _WIN32
    // Windows' address reuse would let another program bind the same port
    // beside us; the exclusive form keeps the port ours alone.
    BOOL exclusive = TRUE;
    ::setsockopt(acceptor_.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
#else
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
#endif
    acceptor_.bind(ep);
    acceptor_.listen(5);
    shared_->info.static_dir = paths.static_dir();
    shared_->info.db_path = paths.db();
    shared_->info.data_dir = paths.data;
    shared_->info.port = acceptor_.local_endpoint().port();
    shared_->info.lan_ips = &lan_ips;
  }

  void serve_forever() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      running_ = true;
    }
    asio::error_code ec;
    acceptor_.non_blocking(true, ec);
    while (!stop_.load()) {
      if (!wait_readable(acceptor_, 500)) continue;
      accept_ready();
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      running_ = false;
    }
    cv_.notify_all();
  }

  void request_stop() noexcept override { stop_.store(true); }

  void shutdown() override {
    request_stop();
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !running_; });
  }

  int port() const override { return shared_->info.port; }
  std::string host() const override { return acceptor_.local_endpoint().address().to_string(); }

 private:
  // Takes every connection that is waiting, one thread each. The listen
  // queue is short, so it is emptied at once rather than one per wake-up.
  void accept_ready() {
    for (;;) {
      // At most MAX_CONNECTIONS threads serve at once; further connections
      // wait in the listen queue until one ends.
      while (!shared_->slots.try_acquire_for(std::chrono::milliseconds(500)))
        if (stop_.load()) return;
      tcp::socket sock(io_);
      asio::error_code ec;
      acceptor_.accept(sock, ec);
      if (ec) {
        shared_->slots.release();
        if (ec != asio::error::would_block && ec != asio::error::try_again)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));  // e.g. out of file handles
        return;
      }
      // Windows hands the accepted socket the listener's non-blocking mode;
      // requests are read with blocking calls bounded by the socket timeouts.
      sock.non_blocking(false, ec);
      std::shared_ptr<Shared> shared = shared_;
      auto serve = [shared, s = std::make_shared<tcp::socket>(std::move(sock))]() {
        try {
          serve_connection(std::move(*s), *shared);
        } catch (...) {
        }
        shared->slots.release();
      };
      if (!start_thread(std::move(serve)))
        shared_->slots.release();  // no thread to be had: the connection is dropped
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::shared_ptr<Shared> shared_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  bool running_ = false;
};

}  // namespace

int find_port(int start) {
  for (int p = start; p < start + 20; ++p) {
    if (p < 1 || p > 65535) continue;
    asio::io_context io;
    tcp::socket probe(io);
    asio::error_code ec;
    probe.open(tcp::v4(), ec);
    if (ec) continue;
    probe.bind(tcp::endpoint(asio::ip::address_v4::any(), static_cast<unsigned short>(p)), ec);
    asio::error_code ignored;
    probe.close(ignored);
    if (!ec) return p;
  }
  throw std::runtime_error("사용 가능한 포트가 없습니다");
}

std::unique_ptr<Server> make_server(int port, const Paths& paths) {
  init_db(paths.db());
  int found = find_port(port);
  return std::make_unique<AsioServer>(found, paths);
}

}  // namespace lw
