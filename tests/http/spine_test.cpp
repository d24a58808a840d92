// The server spine through real sockets: start-up, cookies, routing, reply
// headers, static files, malformed requests and the bounds of the HTTP layer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "host/threads.hpp"
#include "http/limits.hpp"
#include "tests/support/test_server.hpp"

using namespace lw;
using namespace lw::test;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string static_file(const std::string& name) { return read_file(std::string(LW_SOURCE_DIR) + "/static/" + name); }

// A listening socket on 0.0.0.0:port, or -1.
int hold_port(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // As the server binds: closed connections still waiting out their close on
  // the port (the tests' own clients leave many) do not count as taking it;
  // a listening socket does.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A start port whose window of twenty is free now.
int free_window() {
  auto all_free = [](int start) {
    for (int p = start; p < start + 20; ++p) {
      int fd = hold_port(p);
      if (fd < 0) return false;
      ::close(fd);
    }
    return true;
  };
  int start = in_random_window(all_free, 100);
  if (start == 0) ADD_FAILURE() << "no free window of twenty ports in LW_TEST_PORTS";
  return start ? start : random_port_window();
}

struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

// Starts the source run with a port argument and a temporary LW_DATA; reads
// its first output line (or its end), then interrupts it as Ctrl+C would.
RunResult run_source(const std::string& port_arg, const std::string& data_dir, const char* flag = nullptr) {
  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(err_pipe), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::setenv("LW_DATA", data_dir.c_str(), 1);
    std::string bin = std::string(LW_BINARY_DIR) + "/ladlewheel";
    if (flag)
      ::execl(bin.c_str(), bin.c_str(), flag, port_arg.c_str(), static_cast<char*>(nullptr));
    else
      ::execl(bin.c_str(), bin.c_str(), port_arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RunResult r;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buf[4096];
  bool exited = false;
  while (std::chrono::steady_clock::now() < until && r.out.find('\n') == std::string::npos) {
    pollfd p[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    ::poll(p, 2, 100);
    if (p[0].revents & POLLIN) {
      ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
      if (n > 0) r.out.append(buf, static_cast<size_t>(n));
    }
    if (p[1].revents & POLLIN) {
      ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
      if (n > 0) r.err.append(buf, static_cast<size_t>(n));
    }
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
  }
  if (!exited) {
    ::kill(pid, SIGINT);
    int status;
    ::waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ssize_t n;
  ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  while ((n = ::read(err_pipe[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  return r;
}

std::string temp_dir() {
  std::string t = (std::filesystem::temp_directory_path() / "lw-spine-XXXXXX").string();
  return ::mkdtemp(t.data());
}

std::vector<std::string> header_names(const HttpResponse& r) {
  std::vector<std::string> names;
  for (const auto& h : r.headers) names.push_back(h.first);
  return names;
}

}  // namespace

TEST(StartUp, TakenPortMovesTheSearchOnAndTheLineShowsTheBoundPort) {
  int start = free_window();
  int held = hold_port(start);
  ASSERT_GE(held, 0);
  std::string data = temp_dir() + "/nested/data";  // missing parents are created
  RunResult r = run_source(std::to_string(start), data);
  ::close(held);
  EXPECT_EQ(r.out, "라들휠 실행 중: http://localhost:" + std::to_string(start + 1) + "  (종료: Ctrl+C)\n");
  EXPECT_EQ(r.err, "");  // Ctrl+C ends quietly
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(data + "/ladlewheel.db"));
}

TEST(StartUp, NoFreePortAmongTwentyAndBadArgument) {
  int start = free_window();
  std::vector<int> held;
  for (int p = start; p < start + 20; ++p) held.push_back(hold_port(p));
  RunResult r = run_source(std::to_string(start), temp_dir());
  for (int fd : held) ::close(fd);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("사용 가능한 포트가 없습니다"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  RunResult bad = run_source("eighty", temp_dir());
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_NE(bad.err.find("eighty"), std::string::npos) << bad.err;
}

// A service's port is configuration: --fixed-port binds that port or ends
// with status 2 and says why, never moving on to the next one.
TEST(StartUp, FixedPortNeverMovesOn) {
  int start = free_window();
  int held = hold_port(start);
  ASSERT_GE(held, 0);
  RunResult taken = run_source(std::to_string(start), temp_dir(), "--fixed-port");
  ::close(held);
  EXPECT_EQ(taken.exit_code, 2);
  EXPECT_EQ(taken.out, "");
  EXPECT_NE(taken.err.find("포트 " + std::to_string(start) + "을 쓸 수 없습니다"), std::string::npos) << taken.err;

  RunResult free_port = run_source(std::to_string(start + 1), temp_dir(), "--fixed-port");
  EXPECT_EQ(free_port.out, "라들휠 실행 중: http://localhost:" + std::to_string(start + 1) + "  (종료: Ctrl+C)\n");
  EXPECT_EQ(free_port.exit_code, 0);
}

class Spine : public ::testing::Test {
 protected:
  TestServer srv;
};

TEST_F(Spine, VisitorCookieIsSetOnceAndOnlyForWellFormedIds) {
  Client a(srv);
  HttpResponse first = a.get("/");
  ASSERT_EQ(first.status, 200);
  const std::string* set = first.header("Set-Cookie");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->size(), std::string("lw_uid=0123456789abcdef; Path=/; Max-Age=315360000; SameSite=Lax").size());
  EXPECT_EQ(a.uid().size(), 16u);
  EXPECT_EQ(a.get("/").header("Set-Cookie"), nullptr);
  EXPECT_EQ(a.get("/api/me").json().get("uid")->as_string(), a.uid());

  Client upper(srv);
  upper.set_cookie_header("lw_uid=ABCDEF0123456789");
  HttpResponse u = upper.get("/api/me");
  ASSERT_NE(u.header("Set-Cookie"), nullptr);
  EXPECT_NE(u.json().get("uid")->as_string(), "abcdef0123456789");

  Client longer(srv);
  longer.set_cookie_header("theme=dark; lw_uid=0123456789abcdef0123456789abcdef01234567");
  HttpResponse l = longer.get("/api/me");
  EXPECT_EQ(l.header("Set-Cookie"), nullptr);
  EXPECT_EQ(l.json().get("uid")->as_string(), "0123456789abcdef0123456789abcdef");

  // Error replies and 404s carry the new cookie too.
  Client fresh(srv);
  HttpResponse nf = fresh.get("/nowhere");
  EXPECT_EQ(nf.status, 404);
  EXPECT_NE(nf.header("Set-Cookie"), nullptr);
}

TEST_F(Spine, PageRoutesServeIndexAndOthersAreNotFound) {
  std::string index = static_file("index.html");
  ASSERT_FALSE(index.empty());
  Client c(srv);
  for (const char* path : {"/", "/index.html", "/abc123", "/j/ABC123", "/AbC12z?x=1", "//index.html", "/;p"}) {
    HttpResponse r = c.get(path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(*r.header("Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_EQ(r.body, index) << path;
  }
  for (const char* path : {"/abc12", "/j/abc1234", "/abc1234", "/j/", "/template", "/template.XLSX", "/template.xls",
                           "/api/g/x/state", "/api/me/", "/static/index.html", "/%61pi/me"}) {
    HttpResponse r = c.get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"없는 주소입니다\"}") << path;
  }
}

// The client's modules and stylesheet: their own bytes and type, no-store like
// the page, so an edit shows at the next load; any other name under /app/ is
// no address, a missing file included.
TEST_F(Spine, ClientAssetsByStrictNamesOnly) {
  Client c(srv);
  c.get("/");
  for (auto [path, file, type] :
       {std::tuple{"/app/main.js", "app/main.js", "text/javascript; charset=utf-8"},
        std::tuple{"/app/style.css", "app/style.css", "text/css; charset=utf-8"},
        std::tuple{"/app/group-draw.js;x", "app/group-draw.js", "text/javascript; charset=utf-8"}}) {
    HttpResponse r = c.get(path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.body, static_file(file)) << path;
    EXPECT_EQ(*r.header("Content-Type"), type) << path;
    EXPECT_EQ(*r.header("Cache-Control"), "no-store") << path;
    EXPECT_EQ(*r.header("X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(r.header("Content-Security-Policy"), nullptr) << path;
  }
  for (const char* path : {"/app/nope.js", "/app/main.mjs", "/app/main.JS", "/app/a.b.js", "/app/.js", "/app/", "/app",
                           "/app/../index.html", "/app/%2e%2e/index.html", "/app/..%2findex.html", "/app/x/../main.js",
                           "/app//main.js", "/app/main.js/", "/app/main.js.gz", "/app/main", "/static/app/main.js"}) {
    HttpResponse r = raw_exchange(srv.port(), std::string("GET ") + path + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"없는 주소입니다\"}") << path;
  }
}

// The page's replies forbid framing and run only the page's own files.
TEST_F(Spine, PageRepliesCarryTheContentPolicy) {
  Client c(srv);
  for (const char* path : {"/", "/index.html", "/abc123", "/j/ABC123"}) {
    HttpResponse r = c.get(path);
    ASSERT_EQ(r.status, 200) << path;
    std::vector<std::string> names = header_names(r);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"X-Content-Type-Options", "X-Frame-Options", "Content-Security-Policy"}))
        << path;
    EXPECT_EQ(*r.header("X-Frame-Options"), "DENY");
    EXPECT_EQ(*r.header("Content-Security-Policy"),
              "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
  }
  // Error replies are JSON: nosniff, and nothing only a page needs.
  HttpResponse nf = c.get("/nowhere");
  EXPECT_EQ(*nf.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(nf.header("X-Frame-Options"), nullptr);
}

TEST_F(Spine, StaticFilesByteForByteWithTheirTypesAndCaching) {
  struct Case {
    const char* path;
    const char* file;
    const char* type;
    const char* cache;
  } cases[] = {
      {"/favicon.ico", "favicon.ico", "image/x-icon", "public, max-age=86400"},
      {"/favicon-32.png", "favicon-32.png", "image/png", "public, max-age=86400"},
      {"/apple-touch-icon.png", "apple-touch-icon.png", "image/png", "public, max-age=86400"},
      {"/manual.txt", "manual.txt", "text/plain; charset=utf-8", "no-store"},
  };
  Client c(srv);
  c.get("/");
  for (const Case& k : cases) {
    HttpResponse r = c.get(k.path);
    EXPECT_EQ(r.status, 200) << k.path;
    EXPECT_EQ(r.body, static_file(k.file)) << k.path;
    EXPECT_FALSE(r.body.empty()) << k.path;
    EXPECT_EQ(*r.header("Content-Type"), k.type);
    EXPECT_EQ(*r.header("Cache-Control"), k.cache);
    EXPECT_EQ(header_names(r), (std::vector<std::string>{"Server", "Date", "Content-Type", "Content-Length",
                                                         "Cache-Control", "X-Content-Type-Options"}));
    EXPECT_EQ(*r.header("Content-Length"), std::to_string(r.body.size()));
  }
}

TEST_F(Spine, JsonReplyFormAndHeaderOrder) {
  Client c(srv);
  HttpResponse r = c.get("/api/me");
  EXPECT_EQ(r.status_line, "HTTP/1.0 200 OK");
  EXPECT_EQ(header_names(r), (std::vector<std::string>{"Server", "Date", "Content-Type", "Content-Length",
                                                       "Cache-Control", "Set-Cookie", "X-Content-Type-Options"}));
  EXPECT_EQ(*r.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(*r.header("Cache-Control"), "no-store");
  EXPECT_EQ(*r.header("Date"), r.header("Date")->substr(0, 26) + "GMT");
  EXPECT_EQ(r.body.find("{\"ok\": true, \"uid\": "), 0u) << r.body;
}

TEST_F(Spine, PostBodyRules) {
  Client c(srv);
  struct Case {
    const char* body;
    int status;
    const char* error_prefix;
  } cases[] = {
      {"[1]", 500, "서버 오류: "},
      {"null", 500, "서버 오류: "},
      {"{", 400, "JSON 오류"},
      {"\xEF\xBB\xBF{}", 400, "JSON 오류"},
      {"{\"code\": \"x\"} trailing", 400, "JSON 오류"},
      {"{\"a\": \xff}", 500, "서버 오류: "},  // not UTF-8
  };
  for (const Case& k : cases) {
    HttpResponse r = c.post_text("/api/join", k.body);
    EXPECT_EQ(r.status, k.status) << k.body;
    EXPECT_EQ(r.error().rfind(k.error_prefix, 0), 0u) << k.body << " -> " << r.body;
  }
  // Body decoding comes before routing; an unknown POST path is 404.
  EXPECT_EQ(c.post_text("/api/nothing", "{").status, 400);
  EXPECT_EQ(c.post_text("/api/nothing", "{}").error(), "없는 주소입니다");
  // Only a row decides that a body is raw bytes: an address that merely ends
  // like the file upload names no row, and its body is read as JSON.
  EXPECT_EQ(c.post_text("/api/g/x/upload", "{").error(), "JSON 오류");
  EXPECT_EQ(c.post_text("/api/upload", "{}").error(), "없는 주소입니다");
  // An empty body is an empty object.
  EXPECT_EQ(c.post_text("/api/view", "").error(), "슬롯머신 또는 룰렛만 선택할 수 있습니다");
  // A chunked body without Content-Length counts as empty.
  std::string chunked =
      "POST /api/view HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "10\r\n{\"view\": \"slot\"}\r\n0\r\n\r\n";
  EXPECT_EQ(raw_exchange(srv.port(), chunked, "127.0.0.2").error(), "슬롯머신 또는 룰렛만 선택할 수 있습니다");
}

TEST_F(Spine, ContentLengthRules) {
  auto post = [&](const std::string& cl, const std::string& body) {
    return raw_exchange(srv.port(), "POST /api/view HTTP/1.0\r\nContent-Length: " + cl + "\r\n\r\n" + body,
                        "127.0.0.2");
  };
  EXPECT_TRUE(post("abc", "{}").closed_without_reply);
  EXPECT_EQ(post(" 16 ", "{\"view\": \"slot\"}").status, 200);
  EXPECT_EQ(post("1_6", "{\"view\": \"slot\"}").status, 200);

  auto t0 = std::chrono::steady_clock::now();
  HttpResponse neg = post("-5", "");
  EXPECT_EQ(neg.status, 400);
  EXPECT_FALSE(neg.error().empty());
  HttpResponse big = post(std::to_string(JSON_BODY_MAX + 1), "");  // refused before any body arrives
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.json().get("ok")->as_bool(), false);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(IDLE_SECONDS));

  // The first Content-Length counts.
  HttpResponse two = raw_exchange(
      srv.port(), "POST /api/view HTTP/1.0\r\ncontent-length: 16\r\nContent-Length: 2\r\n\r\n{\"view\": \"slot\"}",
      "127.0.0.2");
  EXPECT_EQ(two.status, 200);
}

TEST_F(Spine, HttpLayerErrorsAreShortPagesWithoutCookieOrEnvelope) {
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {"HEAD / HTTP/1.0\r\n\r\n", 501},
      {"PUT / HTTP/1.0\r\n\r\n", 501},
      {"get / HTTP/1.0\r\n\r\n", 501},
      {"GET /\r\n\r\n", 400},
      {"GET / HTTP/1.0 extra\r\n\r\n", 400},
      {"GET / FTP/1.0\r\n\r\n", 400},
      {"GET / HTTP/1\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET /" + std::string(70000, 'a') + " HTTP/1.0\r\n\r\n", 414},
      {"GET / HTTP/1.0\r\nX-Long: " + std::string(70000, 'b') + "\r\n\r\n", 431},
  };
  std::string many = "GET / HTTP/1.0\r\n";
  for (int i = 0; i < 100; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
  for (const Case& k : cases) {
    HttpResponse r = raw_exchange(srv.port(), k.request);
    EXPECT_EQ(r.status, k.status) << k.request.substr(0, 40);
    EXPECT_EQ(r.status_line.rfind("HTTP/1.0 ", 0), 0u);
    ASSERT_NE(r.header("Connection"), nullptr) << k.request.substr(0, 40);
    EXPECT_EQ(*r.header("Connection"), "close");
    EXPECT_EQ(r.header("Set-Cookie"), nullptr);
    ASSERT_NE(r.header("Content-Type"), nullptr) << k.request.substr(0, 40);
    EXPECT_EQ(r.header("Content-Type")->rfind("text/html", 0), 0u);
    ASSERT_NE(r.header("X-Content-Type-Options"), nullptr) << k.request.substr(0, 40);
    EXPECT_EQ(*r.header("X-Content-Type-Options"), "nosniff");
    ASSERT_NE(r.header("X-Frame-Options"), nullptr) << k.request.substr(0, 40);
    EXPECT_EQ(*r.header("X-Frame-Options"), "DENY");
    ASSERT_NE(r.header("Content-Security-Policy"), nullptr) << k.request.substr(0, 40);
    bool head = k.request.rfind("HEAD", 0) == 0;  // a HEAD reply has no body
    EXPECT_EQ(r.body.find("<html") != std::string::npos, !head) << k.request.substr(0, 40);
  }
  EXPECT_EQ(raw_exchange(srv.port(), many + "\r\n").status, 431);
  std::string fewer = "GET / HTTP/1.0\r\n";
  for (int i = 0; i < 99; ++i) fewer += "X-H" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(raw_exchange(srv.port(), fewer + "\r\n").status, 200);
  // An empty request line or a connection closed at once gets no reply.
  EXPECT_TRUE(raw_exchange(srv.port(), "\r\n").closed_without_reply);
  EXPECT_TRUE(raw_exchange(srv.port(), "").closed_without_reply);
}

// The time bounds, shortened for these tests so that they show in moments.
ServerLimits short_limits() {
  ServerLimits l;
  l.head = std::chrono::milliseconds(300);
  l.request = std::chrono::milliseconds(600);
  l.busy_give_up = std::chrono::milliseconds(800);
  return l;
}

// Silent clients are dropped once the head's time is up; connections beyond
// the thread cap wait their turn instead of failing.
TEST(Bounds, SilentClientsAreDroppedAndExtraConnectionsWait) {
  const ServerLimits limits = short_limits();
  TestServer srv(0, limits);
  std::vector<int> silent;
  for (int i = 0; i < MAX_CONNECTIONS + 8; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(srv.port()));
    inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst), 0);
    ::send(fd, "GET / HT", 8, MSG_NOSIGNAL);  // and then nothing
    silent.push_back(fd);
  }
  // Behind them in the queue of the same address; every one of them in
  // front has its head's time to wait out.
  auto t0 = std::chrono::steady_clock::now();
  HttpResponse r = raw_exchange(srv.port(), "GET /api/me HTTP/1.0\r\n\r\n", "127.0.0.1", 10000);
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 8 * limits.head);
  // The first silent client has been closed by the server by now.
  char b;
  pollfd p{silent[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_EQ(::recv(silent[0], &b, 1, 0), 0);
  for (int fd : silent) ::close(fd);
}

namespace {

// A connection from the given source address that has sent part of a head
// and then nothing: a slow client holding a slot.
int open_slow(int port, const std::string& from_ip) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, from_ip.c_str(), &src.sin_addr);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src), 0) << from_ip;
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst), 0);
  ::send(fd, "GET / HTTP/1.0\r\nX-Slow: ", 24, MSG_NOSIGNAL);
  return fd;
}

// Milliseconds a normal request takes, failing the test unless it is a 200.
long timed_me(int port, const std::string& from_ip) {
  auto t0 = std::chrono::steady_clock::now();
  HttpResponse r = raw_exchange(port, "GET /api/me HTTP/1.0\r\n\r\n", from_ip, (HEAD_SECONDS + 5) * 1000);
  EXPECT_EQ(r.status, 200) << from_ip;
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace

// Folded continuation lines count against the same bounds as header lines:
// each is one of the hundred lines, and a folded field stays within one
// line's length.
TEST_F(Spine, FoldedHeaderLinesCountAgainstTheHeaderBounds) {
  std::string head = "GET / HTTP/1.0\r\nX-Folded: a\r\n";
  for (size_t i = 0; i < MAX_HEADERS; ++i) head += " b\r\n";
  HttpResponse many = raw_exchange(srv.port(), head + "\r\n");
  EXPECT_EQ(many.status, 431);
  EXPECT_NE(many.body.find("Too many headers."), std::string::npos);

  std::string chunk(MAX_LINE / 4, 'c');
  std::string wide = "GET / HTTP/1.0\r\nX-Folded: a\r\n";
  for (int i = 0; i < 5; ++i) wide += " " + chunk + "\r\n";  // each line short, together too long
  HttpResponse longer = raw_exchange(srv.port(), wide + "\r\n");
  EXPECT_EQ(longer.status, 431);
  EXPECT_NE(longer.body.find("A header line is too long."), std::string::npos);

  // Folding itself still works: the continued value is joined with a blank,
  // and a folded Cookie carries the visitor id as usual.
  Client c(srv);
  ASSERT_EQ(c.get("/api/me").status, 200);
  HttpResponse folded = raw_exchange(
      srv.port(), "GET /api/me HTTP/1.0\r\nCookie: theme=dark;\r\n\tlw_uid=" + c.uid() + "\r\nX-A: 1\r\n\r\n",
      "127.0.0.2");
  EXPECT_EQ(folded.status, 200);
  EXPECT_EQ(folded.header("Set-Cookie"), nullptr);
}

// One address holds at most its share of the threads: its slow connections
// beyond the share wait without one, and other addresses are served at once.
// When slow clients of several addresses hold every thread, a normal request
// still gets one within a moment.
TEST_F(Spine, SlowClientsCannotKeepOthersOut) {
  std::vector<int> slow;
  for (int i = 0; i < 80; ++i) slow.push_back(open_slow(srv.port(), "127.0.0.3"));
  std::this_thread::sleep_for(std::chrono::milliseconds(HEAD_EVICT_MS + 200));
  EXPECT_LT(timed_me(srv.port(), "127.0.0.2"), 1000);
  EXPECT_LT(timed_me(srv.port(), "127.0.0.1"), 1000);
  for (int fd : slow) ::close(fd);
  slow.clear();

  // Every thread taken: four addresses, each at its share.
  for (int i = 0; i < MAX_CONNECTIONS; ++i)
    slow.push_back(open_slow(srv.port(), "127.0.0." + std::to_string(4 + i / ADDRESS_SHARE)));
  std::this_thread::sleep_for(std::chrono::milliseconds(HEAD_EVICT_MS + 200));
  EXPECT_LT(timed_me(srv.port(), "127.0.0.2"), 1000);
  EXPECT_LT(timed_me(srv.port(), "127.0.0.3"), 1000);
  // Several at once: room is made for each of them, not one by one.
  std::vector<long> took(8);
  std::vector<std::thread> normal;
  for (size_t i = 0; i < took.size(); ++i)
    normal.emplace_back([&took, i, port = srv.port()] { took[i] = timed_me(port, "127.0.0.2"); });
  for (std::thread& t : normal) t.join();
  for (long ms : took) EXPECT_LT(ms, 1000);
  // The ones cut to make room were the slow ones, closed without a reply.
  int cut = 0;
  for (int fd : slow) {
    pollfd p{fd, POLLIN, 0};
    char b;
    if (::poll(&p, 1, 0) == 1 && ::recv(fd, &b, 1, MSG_DONTWAIT) == 0) ++cut;
  }
  EXPECT_GE(cut, 1);
  for (int fd : slow) ::close(fd);
}

// A client that keeps sending a byte now and then, never silent long enough
// for the idle limit, still has to finish its head in time.
TEST(Bounds, TheHeadMustArriveInTime) {
  const ServerLimits limits = short_limits();
  TestServer srv(0, limits);
  int fd = open_slow(srv.port(), "127.0.0.2");
  auto t0 = std::chrono::steady_clock::now();
  bool closed = false;
  std::string got;
  while (!closed && std::chrono::steady_clock::now() - t0 < limits.head + std::chrono::seconds(5)) {
    ::send(fd, "x", 1, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) == 1) {
      char buf[256];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      closed = n <= 0;
    }
  }
  auto took = std::chrono::steady_clock::now() - t0;
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_EQ(got, "");  // no reply: nothing usable arrived
  EXPECT_GE(took, limits.head - std::chrono::milliseconds(50));
  EXPECT_LT(took, limits.head + std::chrono::seconds(1));
}

// A client that asks for a page and then does not read it loses the
// connection once the reply's time is up, with the page not all sent.
TEST(Bounds, TheReplyMustBeTakenInTime) {
  ServerLimits limits = short_limits();
  limits.reply = std::chrono::milliseconds(300);
  limits.send_buffer = 16384;
  TestServer srv(0, limits);
  // A reply far larger than the buffers on the way: the state of a group with
  // thousands of places (written straight into the database), as its member asks.
  srv.mark_setup_done();
  Client member(srv);
  int64_t group = make_group(member);
  {
    Db db = srv.db();
    SQLite::Transaction tx(db);
    SQLite::Statement q(db, "INSERT INTO restaurants (group_id, name, memo) VALUES (?, ?, ?)");
    for (int i = 0; i < 4000; ++i) {
      q.bind(1, static_cast<int64_t>(group));
      q.bind(2, "식당 " + std::to_string(i));
      q.bind(3, std::string(50, 'm'));
      q.exec();
      q.reset();
    }
    tx.commit();
  }
  const std::string target = "/api/g/" + std::to_string(group) + "/state";
  const size_t whole = member.get(target).body.size();
  ASSERT_GT(whole, 200000u);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int small = 4096;  // what a reader that takes a little now and then leaves room for
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(srv.port()));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst), 0);
  std::string get = "GET " + target + " HTTP/1.0\r\nCookie: lw_uid=" + member.uid() + "\r\n\r\n";
  ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  // The reply has begun (a slow build takes a while to make it); then this
  // reader takes nothing for longer than the reply may take.
  pollfd first{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&first, 1, 30000), 1);
  std::this_thread::sleep_for(limits.reply + std::chrono::milliseconds(300));
  auto t0 = std::chrono::steady_clock::now();
  size_t got = 0;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, whole);
}

// Stopping the server does not wait for a poll to run out. Between
// connections the serving loop sleeps without a time limit, so only the stop's
// wake-up can end it; shut down returns once the loop has stopped, well within
// the half second in which the loop must notice a stop request at the latest
// (a loop that only looked every half second or slower fails here). The
// watchdog only keeps a lost wake-up from hanging the whole run.
TEST(ServerStop, ShutdownReturnsAtOnce) {
  constexpr auto HALF_SECOND = std::chrono::milliseconds(500);
  std::optional<TestServer> srv;
  srv.emplace();
  EXPECT_EQ(raw_exchange(srv->port(), "GET /api/me HTTP/1.0\r\n\r\n").status, 200);
  // Long enough for the serving loop to be asleep again after that request.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::promise<std::chrono::steady_clock::duration> stopped;
  std::future<std::chrono::steady_clock::duration> done = stopped.get_future();
  std::thread stopper([&] {
    auto t0 = std::chrono::steady_clock::now();
    srv->stop();
    stopped.set_value(std::chrono::steady_clock::now() - t0);
  });
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "ServerStop: shutdown did not wake the sleeping serving loop\n");
    std::_Exit(1);  // the stopper still uses srv: the test cannot return
  }
  stopper.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(done.get());
  EXPECT_LT(took, HALF_SECOND) << "shut down took " << took.count() << " ms";
}

// A restart gets its port back although the last run's connections still
// wait out their close on it.
TEST(StartUp, RestartKeepsItsPortDespiteClosingConnections) {
  int port = 0;
  {
    TestServer first;
    port = first.port();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(raw_exchange(port, "GET /api/me HTTP/1.0\r\n\r\n").status, 200);
  }
  // The server closed first, so its side of each connection is in TIME_WAIT.
  EXPECT_EQ(find_port(port), port);
  TestServer second(port);
  EXPECT_EQ(second.port(), port);
}

// A write that meets another request's transaction waits for it and then
// goes through; a database that stays locked fails the request after the
// busy bound with the sentence that says what to do, and nothing is written.
TEST(Bounds, AWriteWaitsForALockAndGivesUpAfterTheBusyBound) {
  const ServerLimits limits = short_limits();
  TestServer srv(0, limits);
  Db hold = srv.db();
  Client c(srv);
  hold.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold.exec("COMMIT");
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(c.post("/api/view", Json(JsonObject{{"view", "slot"}})).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  release.join();

  hold.exec("BEGIN IMMEDIATE");
  t0 = std::chrono::steady_clock::now();
  HttpResponse locked = c.post("/api/view", Json(JsonObject{{"view", "roulette"}}));
  auto waited = std::chrono::steady_clock::now() - t0;
  hold.exec("ROLLBACK");
  EXPECT_EQ(locked.status, 500);
  EXPECT_EQ(locked.error(),
            "다른 프로그램이 데이터베이스 파일을 쓰고 있어 처리하지 못했습니다. 잠시 후 다시 시도하고, "
            "계속되면 ladlewheel.db를 열어 둔 다른 프로그램을 닫으세요.");
  EXPECT_GE(waited, limits.busy_give_up - std::chrono::milliseconds(50));
  EXPECT_LT(waited, limits.busy_give_up + std::chrono::seconds(2));
  SQLite::Statement q(hold, "SELECT view FROM prefs WHERE uid = ?");
  q.bind(1, c.uid());
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "slot");
}

// A failure that no reply can carry is one line on stderr, in Korean: where,
// and what happened (a library's own text only in parentheses), cut short at
// a letter's boundary and kept on one line.
TEST(Diagnostics, AFailureNothingElseReportsIsOneLineOnStderr) {
  testing::internal::CaptureStderr();
  report_failure("연결 처리", std::make_exception_ptr(std::runtime_error("out of file handles")));
  report_failure("요청 처리", std::make_exception_ptr(42));
  report_failure("연결 처리", std::make_exception_ptr(std::runtime_error("두\n줄 " + std::string(300, 'x'))));
  report_failure("연결 처리", std::make_exception_ptr(std::runtime_error("가" + std::string(596, 'x') + "나다")));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "라들휠: 연결 처리: 예상하지 못한 오류 (out of file handles)\n"
            "라들휠: 요청 처리: 알 수 없는 오류\n"
            "라들휠: 연결 처리: 두 줄 " +
                std::string(300, 'x') +
                "\n"
                "라들휠: 연결 처리: 가" +
                std::string(596, 'x') + "\n");
}
