// The page, its modules and stylesheet, the manual and the icon go out
// gzip-compressed to browsers that accept it, from the twins the build made in
// its own folder; every other request gets the file's own bytes, and JSON is
// never compressed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// Reads from the source tree in binary mode, so the expected bytes don't depend on what the server
// or the build made of the file. A file that can't be opened yields an empty string, not an error.
std::string static_file(const std::string& name) {
  std::ifstream in(std::string(LW_SOURCE_DIR) + "/static/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes of a gzip stream; empty when it is not one.
std::string gunzip(const std::string& packed) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib accept only a gzip header and trailer; a bare zlib or
  // raw deflate stream fails in inflate.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buf[16384];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // avail_out is what inflate left unused, so the difference is what this round produced: 20000
    // unpacked bytes arrive as 16384, then 3616. A truncated stream ends the loop too, because
    // inflate without further progress returns Z_BUF_ERROR, not Z_OK.
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  // Bytes left over after the gzip trailer count as a failure, as does a stream that never reached
  // its end.
  return rc == Z_STREAM_END && z.avail_in == 0 ? out : std::string();
}

// Keeps the order and any repeated names, so comparing the result also catches a header that moved
// or was sent twice. Values are left out, since Date changes between runs.
std::vector<std::string> header_names(const HttpResponse& r) {
  std::vector<std::string> out;
  for (const auto& h : r.headers) out.push_back(h.first);
  return out;
}

class StaticGzip : public ::testing::Test {
 protected:
  // Must stay above browser, which is constructed from it.
  TestServer srv;
  Client browser{srv};
  HttpResponse get(const std::string& path, const std::string& accept) {
    return browser.request("GET", path, "", {{"Accept-Encoding", accept}});
  }
};

TEST_F(StaticGzip, AcceptingBrowsersGetTheCompressedFiles) {
  browser.get("/");  // the cookie, so no reply below carries Set-Cookie
  struct Case {
    const char* path;
    const char* file;
    std::vector<std::string> headers;
  } cases[] = {
      {"/",
       "index.html",
       {"Server", "Date", "Content-Type", "Content-Length", "Cache-Control", "Content-Encoding", "Vary",
        "X-Content-Type-Options", "X-Frame-Options", "Content-Security-Policy"}},
      {"/index.html",
       "index.html",
       {"Server", "Date", "Content-Type", "Content-Length", "Cache-Control", "Content-Encoding", "Vary",
        "X-Content-Type-Options", "X-Frame-Options", "Content-Security-Policy"}},
      {"/j/ABC234",
       "index.html",
       {"Server", "Date", "Content-Type", "Content-Length", "Cache-Control", "Content-Encoding", "Vary",
        "X-Content-Type-Options", "X-Frame-Options", "Content-Security-Policy"}},
      {"/manual.txt",
       "manual.txt",
       {"Server", "Date", "Content-Type", "Content-Length", "Cache-Control", "Content-Encoding", "Vary",
        "X-Content-Type-Options"}},
      {"/favicon.ico",
       "favicon.ico",
       {"Server", "Date", "Content-Type", "Content-Length", "Cache-Control", "Content-Encoding", "Vary",
        "X-Content-Type-Options"}},
  };
  for (const Case& k : cases) {
    HttpResponse r = get(k.path, "gzip, deflate, br");
    ASSERT_EQ(r.status, 200) << k.path;
    EXPECT_EQ(header_names(r), k.headers) << k.path;
    EXPECT_EQ(*r.header("Content-Encoding"), "gzip") << k.path;
    EXPECT_EQ(*r.header("Vary"), "Accept-Encoding") << k.path;
    EXPECT_EQ(*r.header("Content-Length"), std::to_string(r.body.size())) << k.path;
    EXPECT_EQ(gunzip(r.body), static_file(k.file)) << k.path;
    // Strictly smaller: a twin that saved nothing would fail here.
    EXPECT_LT(r.body.size(), static_file(k.file).size()) << k.path;
  }
  HttpResponse page = get("/", "gzip");
  EXPECT_LT(page.body.size(), 50u * 1024) << "the page a phone loads first";
  // Every module and the stylesheet have their twin too.
  size_t assets = 0;
  // Walks the source folder, so a newly added module is checked without editing this test. The
  // walk doesn't descend into subfolders.
  for (const auto& e : std::filesystem::directory_iterator(std::string(LW_SOURCE_DIR) + "/static/app")) {
    std::string name = "app/" + e.path().filename().string();
    HttpResponse r = get("/" + name, "gzip");
    ASSERT_EQ(r.status, 200) << name;
    ASSERT_NE(r.header("Content-Encoding"), nullptr) << name << " has no twin";
    EXPECT_EQ(gunzip(r.body), static_file(name)) << name;
    ++assets;
  }
  // Keeps the loop above from passing with next to nothing to check; at least 11 files are needed.
  EXPECT_GT(assets, 10u);
  EXPECT_EQ(*get("/favicon.ico", "gzip").header("Cache-Control"), "public, max-age=86400");
}

TEST_F(StaticGzip, OthersGetTheFilesOwnBytesAndJsonIsNeverCompressed) {
  browser.get("/");
  // An explicit gzip;q=0 refuses gzip even beside a wildcard, and the last value accepts other
  // codings but not gzip.
  for (const char* accept : {"", "identity", "gzip;q=0", "*, gzip;q=0", "deflate, br"}) {
    for (const char* path : {"/", "/manual.txt", "/favicon.ico"}) {
      HttpResponse r = get(path, accept);
      EXPECT_EQ(r.header("Content-Encoding"), nullptr) << path << " " << accept;
      EXPECT_EQ(r.header("Vary"), nullptr) << path << " " << accept;
      // For "/" the second character is the terminating NUL, which selects index.html;
      // "/manual.txt" just loses its slash.
      EXPECT_EQ(r.body, static_file(path[1] ? path + 1 : "index.html")) << path << " " << accept;
    }
  }
  // Files without a twin, and JSON, are sent as they are.
  HttpResponse png = get("/favicon-32.png", "gzip");
  EXPECT_EQ(png.header("Content-Encoding"), nullptr);
  EXPECT_EQ(png.body, static_file("favicon-32.png"));
  HttpResponse me = get("/api/me", "gzip");
  EXPECT_EQ(me.header("Content-Encoding"), nullptr);
  // Position 0 means the body begins with plain JSON text; a gzip body would begin with the bytes
  // 1f 8b.
  EXPECT_EQ(me.body.find("{\"ok\": true"), 0u);
}

}  // namespace
}  // namespace lw::test
