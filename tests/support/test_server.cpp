/*
 * Runs a real server inside the test process and talks to it over loopback sockets. A TestServer
 * finds a port window, builds the server on a temporary folder and serves it from its own thread
 * until stop() joins that thread. A Client puts each request together as HTTP/1.0 text,
 * raw_exchange sends it and reads until the peer closes, and parse_response splits what came back;
 * cookies in the reply go into the client's next request. Failed binds and connects, timeouts and
 * bad JSON are recorded as test failures, not thrown, so the calling test runs on.
 */
#include "tests/support/test_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <random>

#include "base/text.hpp"
#include "http/cookie.hpp"
#include "host/system_env.hpp"
#include "store/settings.hpp"

namespace lw::test {

namespace {

HttpResponse parse_response(const std::string& raw) {
  HttpResponse r;
  if (raw.empty()) {
    r.closed_without_reply = true;
    return r;
  }
  size_t head_end = raw.find("\r\n\r\n");
  // Without a blank line head_end is npos, so the whole text becomes the head and the body stays
  // empty.
  std::string head = raw.substr(0, head_end);
  r.body = head_end == std::string::npos ? "" : raw.substr(head_end + 4);
  size_t line_end = head.find("\r\n");
  r.status_line = head.substr(0, line_end);
  // In "HTTP/1.0 200 OK" the code fills offsets 9 to 11, so 12 characters is the shortest line
  // that holds one; a shorter line leaves status at 0.
  if (r.status_line.size() >= 12) r.status = std::atoi(r.status_line.c_str() + 9);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    // The head was cut before its blank line, so the last header has no line end of its own; pos
    // then passes the size and the loop ends.
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string v = line.substr(colon + 1);
      if (!v.empty() && v[0] == ' ') v.erase(0, 1);
      r.headers.emplace_back(line.substr(0, colon), v);
    }
    pos = e + 2;
  }
  return r;
}

}  // namespace

// The pointer leads into headers, so it is valid only while this response lives and its headers
// stay unchanged.
const std::string* HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (ascii_lower(k) == ascii_lower(name)) return &v;
  return nullptr;
}

Json HttpResponse::json() const {
  try {
    return parse_json(body);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "reply is not JSON: " << e.what() << "\n" << status_line << "\n" << body;
    return Json();
  }
}

std::string HttpResponse::error() const {
  // The parsed value needs a name here: e points into it until the text has been copied out.
  Json j = json();
  const Json* e = j.get("error");
  return e && e->is_string() ? e->as_string() : std::string();
}

std::string request_bytes(const std::string& method, const std::string& target, const std::string& body,
                          const std::vector<std::string>& headers) {
  std::string req = method + " " + target + " HTTP/1.0\r\n";
  for (const std::string& h : headers) req += h + "\r\n";
  if (method == "POST") req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return req + "\r\n" + body;
}

HttpResponse raw_exchange(int port, std::string_view bytes, const std::string& from_ip, int timeout_ms) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // This side ends the exchange first, so its port waits out the close for a
  // minute; with address reuse that port does not keep a server (which
  // binds with reuse too) off it meanwhile.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The source port stays 0, so the system picks a free one; only the address is fixed, and that
  // is what the server sees as the peer.
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, from_ip.c_str(), &src.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) ADD_FAILURE() << "bind " << from_ip;
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
    ::close(fd);
    ADD_FAILURE() << "connect to port " << port;
    return {};
  }
  size_t off = 0;
  while (off < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE would end
    // the whole test process.
    ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    // A server may answer and close before it has read everything, so a failed send only ends the
    // sending and the reply is still read.
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string raw;
  // One deadline covers the whole reply, so a server that trickles bytes cannot extend it.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[65536];
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      ADD_FAILURE() << "no end of reply within " << timeout_ms << " ms";
      break;
    }
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the time left decides. That
    // check also keeps left positive, as a negative value would make poll wait forever.
    if (::poll(&p, 1, left) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero is an orderly close and a negative result an error such as a reset; both keep the bytes
    // read so far, and none at all becomes closed_without_reply.
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return parse_response(raw);
}

PortRange test_ports() {
  PortRange r;
  const char* env = std::getenv("LW_TEST_PORTS");
  if (!env || !*env) return r;
  int lo = 0, hi = 0;
  char dash = 0, extra = 0;
  // The fourth conversion catches trailing text: "20000-49999" gives 3 conversions, "20000-49999x"
  // gives 4 and is rejected.
  if (std::sscanf(env, "%d%c%d%c", &lo, &dash, &hi, &extra) != 3 || dash != '-' || lo < 1 || hi > 65535 || lo > hi) {
    ADD_FAILURE() << "LW_TEST_PORTS must read LO-HI, e.g. 20000-49999; it reads: " << env;
    return r;
  }
  r.lo = lo;
  r.hi = hi;
  return r;
}

int random_port_window(int width) {
  static std::mt19937 rng(std::random_device{}());
  PortRange r = test_ports();
  // With 20000-49999 and width 20 this is 29981 starts; the highest is 49980, whose window ends
  // exactly at 49999.
  int starts = r.hi - r.lo + 2 - width;  // windows that fit
  if (starts < 1) {
    ADD_FAILURE() << "LW_TEST_PORTS holds fewer than " << width << " ports";
    return r.lo;
  }
  return r.lo + static_cast<int>(rng() % static_cast<unsigned>(starts));
}

// Windows are drawn independently, so one may come up twice. 0 can mean failure because
// test_ports() never yields a port below 1.
int in_random_window(const std::function<bool(int start)>& try_window, int attempts, int width) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    int start = random_port_window(width);
    if (try_window(start)) return start;
  }
  return 0;
}

TestServer::TestServer(int start_port, const ServerLimits& limits, const std::string& instance_token,
                       const std::string& base_dir)
    : TestServer(TestEnv{}, start_port, limits, instance_token, base_dir) {}

TestServer::TestServer(const TestEnv& test_env, int start_port, const ServerLimits& limits,
                       const std::string& instance_token, const std::string& base_dir) {
  Env env = system_env();
  if (test_env.clock) env.clock = test_env.clock;
  if (test_env.random) env.random = test_env.random;
  // The server shares this copier with the test object, which is how the destructor can wait for a
  // running copy.
  env.copier = copier_;
  auto base = std::filesystem::temp_directory_path() / "lw-test";
  std::filesystem::create_directories(base);
  // mkdtemp overwrites the X's in place, so it needs a writable string, and it creates only the
  // last folder, so base must exist first.
  std::string tmpl = (base / "data-XXXXXX").string();
  data_dir_ = ::mkdtemp(tmpl.data());
  Paths paths;
  paths.base = base_dir;
  // The build's twins are of the checkout's files; another folder is an install, twins beside.
  if (base_dir == LW_SOURCE_DIR) paths.twins = LW_TWIN_DIR;
  paths.data = data_dir_;
  if (start_port) {
    server_ = make_server(start_port, paths, env, limits, instance_token);
  } else {
    std::string failure;
    // A runtime_error from make_server counts as a window that did not work; the last message is
    // kept for the throw after ten tries. With a given start_port the exception goes straight to
    // the caller.
    auto started = [&](int start) {
      try {
        server_ = make_server(start, paths, env, limits, instance_token);
        return true;
      } catch (const std::runtime_error& e) {
        failure = e.what();
        return false;
      }
    };
    if (!in_random_window(started, 10)) throw std::runtime_error(failure);
  }
  port_ = server_->port();
  thread_ = std::thread([this] { server_->serve_forever(); });
}

// shutdown() has to come before join(), which waits for serve_forever to return. The flag lets the
// destructor call this again, as joining twice would throw.
void TestServer::stop() {
  if (stopped_) return;
  server_->shutdown();
  thread_.join();
  stopped_ = true;
}

TestServer::~TestServer() {
  stop();
  copier_->wait();  // a daily copy may still be writing into the folder
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(data_dir_, ec);
}

void TestServer::mark_setup_done() const {
  Db d = db();
  put_set(d, "setup_done", "1");
}

Client::Client(int port, std::string from_ip) : port_(port), from_ip_(std::move(from_ip)) {}

HttpResponse Client::request(const std::string& method, const std::string& target, std::string_view body,
                             const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string req = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  for (const auto& [k, v] : headers) req += k + ": " + v + "\r\n";
  // A forced header replaces both stored cookies; otherwise they are joined as "lw_uid=...;
  // lw_adm=...", or the one that is set goes alone.
  std::string cookie = forced_cookie_;
  if (cookie.empty()) {
    if (!uid_.empty()) cookie = "lw_uid=" + uid_;
    if (!adm_.empty()) cookie += (cookie.empty() ? "" : "; ") + ("lw_adm=" + adm_);
  }
  if (!cookie.empty()) req += "Cookie: " + cookie + "\r\n";
  if (method == "POST") req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n";
  req += body;
  HttpResponse r = raw_exchange(port_, req, from_ip_);
  for (const auto& [k, v] : r.headers) {
    if (ascii_lower(k) != "set-cookie") continue;
    // A cookie without a matching hex value leaves the stored one as it was, so a reply that
    // blanks a cookie does not make the client forget it.
    if (auto id = find_hex_cookie(v, "lw_uid=", 16, 32)) uid_ = *id;
    if (auto t = find_hex_cookie(v, "lw_adm=", 32, 32)) adm_ = *t;
  }
  return r;
}

HttpResponse Client::get(const std::string& target) { return request("GET", target, ""); }
HttpResponse Client::post(const std::string& target, const Json& body) {
  return request("POST", target, to_json(body));
}
HttpResponse Client::post_text(const std::string& target, std::string_view raw_body) {
  return request("POST", target, raw_body);
}

int64_t make_group(Client& owner, const std::string& name, const std::string& nick) {
  HttpResponse r = owner.post("/api/group", Json(JsonObject{{"name", name}, {"nick", nick}}));
  // EXPECT is used because ASSERT cannot return from a function with a result; a reply without an
  // integer id gives 0.
  EXPECT_EQ(r.status, 200) << r.body;
  Json reply = r.json();
  const Json* id = reply.get("group_id");
  return id && id->is_int() ? id->as_int() : 0;
}

std::string group_code(const std::string& db_path, int64_t group_id) {
  Db d = open_db(db_path);
  SQLite::Statement q(d, "SELECT code FROM groups WHERE id = ?");
  q.bind(1, static_cast<int64_t>(group_id));
  return q.executeStep() ? q.getColumn(0).getString() : std::string();
}

}  // namespace lw::test
