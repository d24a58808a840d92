// The attacks a hostile colleague on the LAN, or a hostile page open in the
// installing PC's browser, can make, played against the real server program;
// each must be refused or outlasted. Peak memory is the program's own.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "access/admin.hpp"
#include "access/throttle.hpp"
#include "groups/list_edit.hpp"
#include "http/limits.hpp"
#include "store/settings.hpp"
#include "tests/attack/bombs.hpp"
#include "tests/attack/live_server.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double MEMORY_BOUND_MIB = 200;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A request written out in full, from the given address.
HttpResponse send_request(const LiveServer& srv, const std::string& method, const std::string& target,
                          const std::string& body, const std::vector<std::string>& headers,
                          const std::string& from_ip = "127.0.0.1") {
  return raw_exchange(srv.port(), request_bytes(method, target, body, headers), from_ip, 60000);
}

class Attack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(srv.port(), 0);
    OwnedGroup g = set_up_with_group(srv);
    ASSERT_NE(g.id, 0);
    own_host = g.host;
    owner_cookie = g.owner_cookie;
    group_id = g.id;
  }

  std::string group_path(const std::string& action) const {
    return "/api/g/" + std::to_string(group_id) + "/" + action;
  }
  int64_t groups() const {
    Db db = open_db(srv.db_path());
    return scalar(db, "SELECT COUNT(*) FROM groups");
  }

  LiveServer srv;
  std::string own_host, owner_cookie;
  int64_t group_id = 0;
};

// A page of another site posts to the server through the
// installing PC's browser (text/plain and form bodies need no preflight).
TEST_F(Attack, CrossSitePostsChangeNothingAndIssueNoCookie) {
  const std::string pin_before = setting(srv.db_path(), "pin_hash");
  struct Post {
    std::string path, body, type;
  } posts[] = {
      {"/api/admin/settings", "{\"pin\": \"0000\", \"admin_ips\": \"10.66.6.6\"}", "text/plain"},
      {"/api/admin/delgroup", "{\"group_id\": " + std::to_string(group_id) + "}", "text/plain"},
      {"/api/setup", "{\"pin\": \"0000\", \"title\": \"pwned\"}", "text/plain"},
      {"/api/join", "code=ABCDEF&nick=x", "application/x-www-form-urlencoded"},
  };
  for (const Post& p : posts) {
    for (const std::vector<std::string>& marks :
         {std::vector<std::string>{"Origin: http://evil.example", "Sec-Fetch-Site: cross-site"},
          std::vector<std::string>{"Origin: null"}, std::vector<std::string>{"Sec-Fetch-Site: cross-site"}}) {
      std::vector<std::string> h{own_host, "Content-Type: " + p.type};
      h.insert(h.end(), marks.begin(), marks.end());
      auto r = send_request(srv, "POST", p.path, p.body, h);
      EXPECT_EQ(r.status, 403) << p.path << " " << marks[0];
      EXPECT_EQ(r.error(), "다른 사이트에서 보낸 요청은 받지 않습니다");
      EXPECT_EQ(r.header("Set-Cookie"), nullptr) << p.path;
    }
  }
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), pin_before);
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), "<absent>");
  EXPECT_EQ(setting(srv.db_path(), "title"), "<absent>");
  EXPECT_EQ(groups(), 1);
}

// A hostile name resolving to 127.0.0.1 makes the browser send the
// page's requests from the installing PC, under that name; to the browser
// they are same-origin.
TEST_F(Attack, RebindingNameGetsNoAdministratorRight) {
  const std::string evil = "rebind.evil.example:" + std::to_string(srv.port());
  auto r = send_request(srv, "GET", "/api/admin", "", {"Host: " + evil});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body.find(group_code(srv.db_path(), group_id)), std::string::npos) << "a join code leaked";
  r = send_request(srv, "POST", "/api/admin/settings", "{\"pin\": \"0000\"}",
                   {"Host: " + evil, "Origin: http://" + evil, "Content-Type: text/plain"});
  EXPECT_EQ(r.status, 403);
  // The administration answers nothing at all under a name not this server's.
  EXPECT_EQ(r.error(), FOREIGN_HOST_MESSAGE);
  r = send_request(srv, "POST", "/api/admin/delgroup", "{\"group_id\": " + std::to_string(group_id) + "}",
                   {"Host: " + evil, "Origin: http://" + evil});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), hash_pin("4826"));
  EXPECT_EQ(groups(), 1);
  // Before the first setup, a rebinding page must not run it in the
  // installer's place.
  {
    Db db = open_db(srv.db_path());
    db.exec("DELETE FROM settings WHERE k = 'setup_done'");
  }
  r = send_request(srv, "POST", "/api/setup", "{\"pin\": \"0000\", \"admin_ips\": \"10.66.6.6\"}",
                   {"Host: " + evil, "Origin: http://" + evil, "Content-Type: text/plain"});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(setting(srv.db_path(), "setup_done"), "<absent>");
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), "<absent>");
  // The same requests under the server's own name still work.
  EXPECT_EQ(send_request(srv, "GET", "/api/admin", "", {"Host: localhost:" + std::to_string(srv.port())}).status, 200);
}

// PIN guessing from one LAN address. Five guesses are checked; then
// the address waits, and the record of the misses survives the error replies.
TEST_F(Attack, PinGuessingIsHeldToAFewChecks) {
  int checked = 0, held = 0;
  auto t0 = Clock::now();
  for (int guess = 0; guess < 200 && ms_since(t0) < 20000; ++guess) {
    auto r = send_request(srv, "POST", "/api/admin/login", "{\"pin\": \"" + std::to_string(1000 + guess) + "\"}",
                          {own_host}, "127.0.0.2");
    ASSERT_EQ(r.status, 403);
    if (r.error() == "PIN이 맞지 않습니다")
      ++checked;
    else if (r.error().rfind("PIN을 여러 번 틀렸습니다. ", 0) == 0)
      ++held;
  }
  double seconds = ms_since(t0) / 1000;
  EXPECT_EQ(checked, THROTTLE_FREE_FAILURES - 1);  // the fifth miss is answered with the wait
  EXPECT_EQ(checked + held, 200);
  {
    Db db = open_db(srv.db_path());
    auto record = load_throttle(db, pin_key("127.0.0.2"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->failures, THROTTLE_FREE_FAILURES);
  }
  // Even the right PIN is not looked at while the address waits.
  auto r = send_request(srv, "POST", "/api/admin/login", "{\"pin\": \"4826\"}", {own_host}, "127.0.0.2");
  EXPECT_EQ(r.status, 403);
  for (const auto& [name, value] : r.headers) EXPECT_EQ(value.find("lw_adm="), std::string::npos) << name;
  std::cout << "[ attack   ] 200 login attempts in " << seconds << " s from one address: " << THROTTLE_FREE_FAILURES
            << " PINs checked\n";
}

// Small workbooks that ask for gigabytes of cell text.
TEST_F(Attack, WorkbookBombsAreRefusedWithinTheMemoryBound) {
  struct Bomb {
    const char* name;
    std::string bytes;
  } bombs[] = {{"nested inline cells", nested_inline_bomb()},
               {"one shared string, many references", shared_string_bomb()}};
  for (const Bomb& b : bombs) {
    srv.reset_peak();
    auto r = send_request(srv, "POST", group_path("upload") + "?name=bomb.xlsx", b.bytes, {own_host, owner_cookie},
                          "127.0.0.2");
    EXPECT_EQ(r.status, 400) << b.name;
    EXPECT_EQ(r.error().rfind("파일을 읽지 못했습니다: ", 0), 0u) << r.error();
    double peak = srv.peak_mib();
    EXPECT_LT(peak, MEMORY_BOUND_MIB) << b.name;
    std::cout << "[ attack   ] " << b.name << " (" << b.bytes.size() << " bytes): peak " << peak << " MiB\n";
  }
}

// Header lines folded without end, on four connections at once.
TEST_F(Attack, FoldedHeaderLinesAreBounded) {
  srv.reset_peak();
  std::vector<int> fds;
  for (int i = 0; i < 4; ++i) {
    int fd = connect_from(srv.port(), "127.0.0.3");
    ASSERT_GE(fd, 0);
    send_bytes(fd, "GET / HTTP/1.0\r\nX-Fold: a\r\n");
    fds.push_back(fd);
  }
  const std::string fold = " " + std::string(1023, 'x') + "\r\n";
  std::string chunk;
  for (int i = 0; i < 64; ++i) chunk += fold;  // 64 KiB of continuation per send
  for (int round = 0; round < 32; ++round)     // up to 2 MiB per connection
    for (int fd : fds) send_bytes(fd, chunk);
  for (int fd : fds) {
    std::string reply = read_all(fd, 15000);
    EXPECT_TRUE(reply.empty() || reply.rfind("HTTP/1.0 431", 0) == 0) << reply.substr(0, 40);
    ::close(fd);
  }
  double peak = srv.peak_mib();
  EXPECT_LT(peak, MEMORY_BOUND_MIB);
  std::cout << "[ attack   ] folded headers, 4 connections: peak " << peak << " MiB\n";
}

// A million places in one CSV, then the state at the list maximum.
TEST_F(Attack, HugeListIsRefusedAndTheStateAtTheMaximumStaysQuick) {
  // A million rows weigh more than an upload may: refused before reading.
  auto r = send_request(srv, "POST", group_path("upload") + "?name=big.csv", many_places_csv(1000000),
                        {own_host, owner_cookie}, "127.0.0.2");
  EXPECT_EQ(r.status, 413);
  std::string csv = many_places_csv(300000);
  ASSERT_LT(csv.size(), UPLOAD_BODY_MAX);  // under the upload body bound, as a real upload would be
  srv.reset_peak();
  auto t0 = Clock::now();
  r = send_request(srv, "POST", group_path("upload") + "?name=big.csv", csv, {own_host, owner_cookie}, "127.0.0.2");
  double upload_ms = ms_since(t0);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "파일을 읽지 못했습니다: 행이 너무 많습니다 (최대 50000행)");
  double peak = srv.peak_mib();
  EXPECT_LT(peak, MEMORY_BOUND_MIB);
  // Bodies of the worst shapes at the upload bound: bare commas (one row of
  // millions of fields) and empty lines.
  for (const std::string& shape : {std::string(UPLOAD_BODY_MAX, ','), std::string(UPLOAD_BODY_MAX, '\n')}) {
    srv.reset_peak();
    r = send_request(srv, "POST", group_path("upload") + "?name=x.csv", shape, {own_host, owner_cookie}, "127.0.0.2");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.error().rfind("파일을 읽지 못했습니다: ", 0), 0u) << r.error();
    EXPECT_LT(srv.peak_mib(), MEMORY_BOUND_MIB);
    peak = std::max(peak, srv.peak_mib());
  }
  // A file that can be read but holds more new places than the list takes.
  r = send_request(srv, "POST", group_path("upload") + "?name=big.csv", many_places_csv(40000),
                   {own_host, owner_cookie}, "127.0.0.2");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(),
            "목록에 자리가 모자랍니다: 한 그룹의 목록은 3000곳까지라 3000곳만 더 넣을 수 있는데, 새로 넣을 식당이 "
            "그보다 많아 아무것도 추가하지 않았습니다");
  {
    Db db = open_db(srv.db_path());
    EXPECT_EQ(listed_count(db, group_id), 0);
  }
  // Filled to the maximum, the list's state is one ordinary reply.
  std::string at_max = many_places_csv(static_cast<int>(LIST_MAX));
  r = send_request(srv, "POST", group_path("upload") + "?name=max.csv", at_max, {own_host, owner_cookie}, "127.0.0.2");
  ASSERT_EQ(r.status, 200) << r.body;
  t0 = Clock::now();
  r = send_request(srv, "GET", group_path("state"), "", {own_host, owner_cookie}, "127.0.0.2");
  double state_ms = ms_since(t0);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json().get("rests")->as_array().size(), static_cast<size_t>(LIST_MAX) + 2);  // and NEW_NAME twice
  EXPECT_LT(state_ms, 5000) << "the state reply should not grow faster than the list";
  std::cout << "[ attack   ] 300,000-row CSV (" << csv.size() / 1024 << " KiB) refused in " << upload_ms
            << " ms; peak of it and of " << (UPLOAD_BODY_MAX >> 20) << " MiB of commas and of empty lines " << peak
            << " MiB; state with " << LIST_MAX << " places: " << r.body.size() / 1024 << " KiB\n";
}

// Slow clients hold connections; a normal request still gets through.
TEST_F(Attack, SlowClientsDoNotStarveOthers) {
  struct Wave {
    const char* what;
    int count;
    int addresses;
  } waves[] = {{"80 slow connections from one address", 80, 1}, {"64 from several addresses", 64, 8}};
  for (const Wave& w : waves) {
    std::vector<int> slow;
    for (int i = 0; i < w.count; ++i) {
      int fd = connect_from(srv.port(), "127.0.3." + std::to_string(1 + i % w.addresses));
      if (fd >= 0) {
        send_bytes(fd, "G");
        slow.push_back(fd);
      }
    }
    ::usleep(300 * 1000);
    for (int round = 0; round < 3; ++round) {
      for (int fd : slow) send_bytes(fd, "E");  // a byte now and then keeps each one alive
      auto t0 = Clock::now();
      auto r = send_request(srv, "GET", "/api/me", "", {own_host}, "127.0.0.1");
      double ms = ms_since(t0);
      EXPECT_EQ(r.status, 200) << w.what;
      EXPECT_LT(ms, 1000) << w.what;
      if (round == 2) std::cout << "[ attack   ] " << w.what << ": normal request in " << ms << " ms\n";
      ::usleep(500 * 1000);
    }
    for (int fd : slow) ::close(fd);
  }
}

// A burst of 200 clients connecting at once. With a short listen
// queue the kernel drops handshakes and clients wait out SYN retries of 1 s
// and more; every connection must be taken at once.
TEST_F(Attack, BurstOfConnectionsIsQueuedNotDropped) {
  constexpr int CLIENTS = 200;
  std::vector<pollfd> fds;
  std::vector<Clock::time_point> started;
  std::vector<double> connect_ms(CLIENTS, -1);
  for (int i = 0; i < CLIENTS; ++i) {
    int fd = connect_from(srv.port(), "127.0.4." + std::to_string(1 + i % 50), true);
    ASSERT_GE(fd, 0);
    fds.push_back({fd, POLLOUT, 0});
    started.push_back(Clock::now());
  }
  auto t0 = Clock::now();
  int open = CLIENTS;
  while (open > 0 && ms_since(t0) < 10000) {
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (int i = 0; i < CLIENTS; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      connect_ms[i] = std::chrono::duration<double, std::milli>(Clock::now() - started[i]).count();
      send_bytes(fds[i].fd, "GET /api/me HTTP/1.0\r\n" + own_host + "\r\n\r\n");
      fds[i].events = 0;
      --open;
    }
  }
  double worst = 0;
  for (double ms : connect_ms) {
    EXPECT_GE(ms, 0) << "a connection was never taken";
    worst = std::max(worst, ms);
  }
  EXPECT_LT(worst, 2000);
  // Every one of them is then answered.
  int answered = 0;
  for (pollfd& p : fds) {
    std::string reply = read_all(p.fd, 15000);
    answered += reply.rfind("HTTP/1.0 200", 0) == 0;
    ::close(p.fd);
  }
  EXPECT_EQ(answered, CLIENTS);
  std::cout << "[ attack   ] " << CLIENTS << " clients at once: slowest connect " << worst << " ms\n";
}

// After a crash, with the last run's connections still in TIME_WAIT,
// the server gets its port back.
TEST(AttackRestart, ACrashedServerComesBackOnItsPort) {
  // The server closes after each reply, so every request leaves a connection
  // in TIME_WAIT on its port.
  auto leave_time_wait = [](const LiveServer& srv) {
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(raw_exchange(srv.port(), "GET /api/me HTTP/1.0\r\n\r\n", "127.0.0.1").status, 200);
  };
  int port = 0;
  std::string dir;
  {
    LiveServer first;
    ASSERT_NE(first.port(), 0);
    port = first.port();
    dir = first.data_dir() + "-next";
    leave_time_wait(first);
    first.kill_hard();
  }
  std::filesystem::create_directories(dir);
  for (int round = 1; round <= 3; ++round) {
    LiveServer again(port, dir);
    EXPECT_EQ(again.port(), port) << "after crash " << round;
    leave_time_wait(again);
    again.kill_hard();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace lw::test
