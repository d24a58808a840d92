// The download of a copy is sent from its file in pieces, bounded by
// progress: a reader slower than the whole reply's time still gets every
// byte, one that stops reading loses the connection, and the file the copy
// was written to is gone afterwards either way.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/fs_path.hpp"
#include "store/db.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto REPLY_TIME = std::chrono::milliseconds(1000);
constexpr int64_t PAD_BYTES = 3 << 20;

ServerLimits stream_limits() {
  ServerLimits limits;
  limits.reply = REPLY_TIME;
  limits.send_buffer = 16384;
  return limits;
}

class BackupStream : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    Db db = srv.db();
    db.exec("CREATE TABLE pad (b BLOB)");
    db.exec(
        "INSERT INTO pad SELECT randomblob(65536) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < " +
        std::to_string(PAD_BYTES / 65536) + ") SELECT i FROM n)");
  }

  // A connection from the installing PC that asked for the download, with a
  // small receive buffer, so that the server waits on the reader.
  int ask() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 8192;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(srv.port()));
    inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst), 0);
    const std::string get =
        "GET /api/admin/backup HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(srv.port()) + "\r\n\r\n";
    ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
    return fd;
  }

  // Reads up to limit bytes, each bite after a pause; stops at the close.
  static std::string read_slowly(int fd, size_t limit, std::chrono::milliseconds pause, bool& closed) {
    std::string got;
    char buf[32768];
    closed = false;
    while (got.size() < limit) {
      std::this_thread::sleep_for(pause);
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) break;
      ssize_t n = ::recv(fd, buf, std::min(sizeof buf, limit - got.size()), 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  // True once backups/ holds no file a download was written to, within a
  // generous bound.
  bool scratch_gone() const {
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      bool any = false;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(utf8_path(srv.data_dir() + "/backups"), ec))
        any = any || path_utf8(e.path().filename()).find(".download-") != std::string::npos;
      if (!any) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  TestServer srv{0, stream_limits()};
};

TEST_F(BackupStream, AReaderSlowerThanTheReplyTimeGetsTheWholeCopy) {
  int fd = ask();
  const auto t0 = Clock::now();
  bool closed = false;
  // A bite every 5 ms: past the reply's time in all, never a second
  // without progress.
  std::string got = read_slowly(fd, SIZE_MAX, std::chrono::milliseconds(5), closed);
  const auto took = Clock::now() - t0;
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_GT(took, REPLY_TIME);

  const size_t head_end = got.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << got.substr(0, 200);
  ASSERT_EQ(got.rfind("HTTP/1.0 200", 0), 0u) << got.substr(0, 300);
  const std::string body = got.substr(head_end + 4);
  EXPECT_NE(got.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  TempDir t;
  write_bytes(t.file("copy.db"), body);
  Db copy(t.file("copy.db"), SQLite::OPEN_READONLY);
  EXPECT_EQ(copy.execAndGet("PRAGMA integrity_check").getString(), "ok");
  EXPECT_EQ(copy.execAndGet("SELECT SUM(length(b)) FROM pad").getInt64(), PAD_BYTES);
  EXPECT_TRUE(scratch_gone());
}

TEST_F(BackupStream, AReaderThatStopsLosesTheConnection) {
  int fd = ask();
  bool closed = false;
  std::string first = read_slowly(fd, 65536, std::chrono::milliseconds(0), closed);
  ASSERT_EQ(first.rfind("HTTP/1.0 200", 0), 0u) << first.substr(0, 300);
  // Stops reading for longer than a piece may take, then drains.
  std::this_thread::sleep_for(REPLY_TIME + std::chrono::milliseconds(1500));
  std::string rest = read_slowly(fd, SIZE_MAX, std::chrono::milliseconds(0), closed);
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_LT(first.size() + rest.size(), static_cast<size_t>(PAD_BYTES));
  EXPECT_TRUE(scratch_gone());
}

}  // namespace
}  // namespace lw::test
