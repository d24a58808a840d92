// Large static files go out from disk (sendfile) with the same bytes and
// headers as small ones read into memory, the gzip twin too; a client that
// hangs up in the middle of one costs the server nothing but that reply.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Bytes that do not compress, so the gzip twin is large too.
std::string noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

std::vector<std::string> names(const HttpResponse& r) {
  std::vector<std::string> out;
  for (const auto& h : r.headers) out.push_back(h.first);
  return out;
}

class StaticSendfile : public ::testing::Test {
 protected:
  StaticSendfile() : base(make_temp_dir("lw-static-")) {
    // Small and large files of each kind of route: the page, an asset, an
    // icon (cached), and the page's gzip twin, made after the page.
    write(base / "static/index.html", large_page);
    write(base / "static/index.html.gz", large_twin);
    write(base / "static/app/big.js", large_page.substr(0, 100000));
    write(base / "static/app/small.js", "export const x = 1;\n");
    write(base / "static/favicon.ico", noise(40000, 3));
    write(base / "static/manual.txt", "설명서\n");
    srv.emplace(0, ServerLimits{}, std::string(), base.string());
  }
  ~StaticSendfile() override {
    srv.reset();
    fs::remove_all(base);
  }

  const std::string large_page = "<!DOCTYPE html>" + noise(3 * 1024 * 1024, 1);
  const std::string large_twin = noise(200000, 2);
  fs::path base;
  std::optional<TestServer> srv;
};

TEST_F(StaticSendfile, LargeFilesAreServedWithTheSameBytesAndHeadersAsSmallOnes) {
  Client browser(*srv);
  HttpResponse small = browser.get("/app/small.js");  // read into memory; the first reply sets the cookie
  ASSERT_EQ(small.status, 200);
  ASSERT_NE(small.header("Set-Cookie"), nullptr);

  Client fresh(*srv);
  HttpResponse page = fresh.get("/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body, large_page);
  EXPECT_EQ(*page.header("Content-Length"), std::to_string(large_page.size()));
  EXPECT_EQ(*page.header("Content-Type"), "text/html; charset=utf-8");
  // The cookie stays on a file sent from disk; a page adds its frame and
  // content rules after the headers every file has.
  auto page_names = names(small);
  page_names.insert(page_names.end(), {"X-Frame-Options", "Content-Security-Policy"});
  EXPECT_EQ(names(page), page_names);

  HttpResponse big = browser.get("/app/big.js");
  EXPECT_EQ(big.body, large_page.substr(0, 100000));
  EXPECT_EQ(big.header("Set-Cookie"), nullptr);
  EXPECT_EQ(*big.header("Cache-Control"), "no-store");

  HttpResponse icon = browser.get("/favicon.ico");
  EXPECT_EQ(icon.body.size(), 40000u);
  EXPECT_EQ(*icon.header("Cache-Control"), "public, max-age=86400");

  HttpResponse packed = browser.request("GET", "/", "", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(packed.body, large_twin);
  EXPECT_EQ(*packed.header("Content-Encoding"), "gzip");
  EXPECT_EQ(*packed.header("Content-Length"), std::to_string(large_twin.size()));

  EXPECT_EQ(browser.get("/app/missing.js").status, 404);
  EXPECT_EQ(browser.get("/manual.txt").body, "설명서\n");
}

TEST_F(StaticSendfile, AClientThatHangsUpMidFileLeavesTheServerServing) {
  for (int i = 0; i < 5; ++i) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    int small_buffer = 4096;  // the server's send then has to wait for this client
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small_buffer, sizeof small_buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(srv->port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string req = "GET / HTTP/1.0\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(s, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
    char buf[1024];
    ASSERT_GT(::recv(s, buf, sizeof buf, 0), 0);  // the reply has begun
    linger reset{1, 0};                           // close with a reset, mid-file
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(s);
  }
  // Still serving (a broken pipe would have ended this whole process).
  Client after(*srv);
  EXPECT_EQ(after.get("/api/me").status, 200);
  EXPECT_EQ(after.get("/").body.size(), large_page.size());
}

}  // namespace
}  // namespace lw::test
