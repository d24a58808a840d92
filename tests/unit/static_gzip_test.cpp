// Compressed static files: which Accept-Encoding headers allow gzip, and
// when the precompressed twin of a file is used.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "host/platform.hpp"
#include "host/read_file.hpp"
#include "http/accept_encoding.hpp"
#include "tests/support/temp_db.hpp"

using namespace lw;

TEST(AcceptEncoding, GzipOnlyWhereTheHeaderAllowsIt) {
  struct Case {
    const char* header;
    bool gzip;
  } cases[] = {
      {"gzip", true},
      {"gzip, deflate, br", true},  // what browsers send
      {"deflate, GZip;q=0.5", true},
      {"x-gzip", true},
      {"*", true},
      {"br;q=1.0, *;q=0.1", true},
      {" gzip ; q=1 ", true},
      {"gzip;q=0.001", true},
      {"", false},
      {"identity", false},
      {"deflate, br", false},
      {"gzip;q=0", false},
      {"gzip;Q=0.000", false},
      {"*, gzip;q=0", false},  // named gzip outweighs the wildcard
      {"gzip;q=0, *", false},
      {"*;q=0", false},
      {"gzip;q=abc", false},  // a malformed quality refuses
      {"gzip;q=2", false},
      {"gzip;q=0.0001", false},
      {"gzipx, xgzip", false},
      {",,;,", false},
  };
  for (const Case& c : cases) EXPECT_EQ(accepts_gzip(c.header), c.gzip) << "\"" << c.header << "\"";
}

TEST(Precompressed, TheTwinServesOnlyWhileItIsNotOlderThanTheFile) {
  test::TempDir dir;
  std::string plain = dir.file("index.html");
  std::string twin = dir.file("index.html.gz");
  auto write = [](const std::string& path, const char* text) {
    std::ofstream(utf8_path(path), std::ios::binary) << text;
  };
  // The twin is read only while it is fresh, as the page's reply reads it.
  std::string out;
  auto read_precompressed = [](const std::string& path, const std::string& packed, std::string& into) {
    return precompressed_fresh(path, packed) && read_file(packed, into);
  };
  write(plain, "<html>");
  EXPECT_FALSE(read_precompressed(plain, twin, out));  // no twin

  write(twin, "GZ");
  // The temporary folder may carry a Hangul user name: paths go through UTF-8.
  const auto plain_path = utf8_path(plain), twin_path = utf8_path(twin);
  auto t = std::filesystem::last_write_time(plain_path);
  std::filesystem::last_write_time(twin_path, t + std::chrono::seconds(1));
  ASSERT_TRUE(read_precompressed(plain, twin, out));
  EXPECT_EQ(out, "GZ");
  std::filesystem::last_write_time(twin_path, t);  // made in the same instant
  EXPECT_TRUE(read_precompressed(plain, twin, out));

  // The file edited after the build: its twin is stale.
  std::filesystem::last_write_time(plain_path, t + std::chrono::seconds(5));
  EXPECT_FALSE(read_precompressed(plain, twin, out));
  std::filesystem::remove(plain_path);
  EXPECT_FALSE(read_precompressed(plain, twin, out));  // a twin without its file
}
