// What an upload, a list import or a request body may cost the real server
// program: memory (its own peak, read from /proc), the write lock, and the
// answers colleagues get meanwhile.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/field_limits.hpp"
#include "http/limits.hpp"
#include "store/db.hpp"
#include "lists/limits.hpp"
#include "tests/attack/live_server.hpp"
#include "tests/attack/xml_bombs.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double WORKBOOK_BOUND_MIB = 200;
constexpr double JSON_BOUND_MIB = 100;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class InputBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(srv.port(), 0);
    group = set_up_with_group(srv);
    ASSERT_NE(group.id, 0);
    host = group.host;
    owner = group.owner_cookie;
    join_code = group_code(srv.db_path(), group.id);
    ASSERT_FALSE(join_code.empty());
  }

  static std::string cookie_of(const HttpResponse& r) {
    const std::string* set = r.header("Set-Cookie");
    return set ? "Cookie: " + set->substr(0, set->find(';')) : "";
  }
  HttpResponse post(const std::string& target, const std::string& body, const std::vector<std::string>& headers,
                    const std::string& from = "127.0.0.2") const {
    return raw_exchange(srv.port(), request_bytes("POST", target, body, headers), from, 60000);
  }
  // The head of an upload to the group that announces the largest body.
  std::string largest_upload_head() const {
    return "POST " + group_path("upload") + "?name=x.csv HTTP/1.0\r\n" + host + "\r\n" + owner +
           "\r\nContent-Length: " + std::to_string(UPLOAD_BODY_MAX) + "\r\n\r\n";
  }
  std::string group_path(const std::string& action) const {
    return "/api/g/" + std::to_string(group.id) + "/" + action;
  }
  // The server still answers an ordinary request, and soon.
  void expect_answering(const std::string& after) const {
    auto t0 = Clock::now();
    auto r = raw_exchange(srv.port(), request_bytes("GET", "/api/me", "", {host}), "127.0.0.9", 10000);
    EXPECT_EQ(r.status, 200) << "after " << after;
    EXPECT_LT(ms_since(t0), 2000) << "after " << after;
  }

  LiveServer srv;
  OwnedGroup group;
  std::string host, owner, join_code;
};

TEST_F(InputBounds, XmlBombsAreRefusedWithinTheMemoryBound) {
  for (const XmlBomb& b : xml_bombs()) {
    srv.reset_peak();
    auto t0 = Clock::now();
    auto r = post(group_path("upload") + "?name=bomb.xlsx", b.bytes, {host, owner});
    double ms = ms_since(t0);
    double peak = srv.peak_mib();
    EXPECT_EQ(r.status, 400) << b.name << ": " << r.body.substr(0, 200);
    EXPECT_EQ(r.error().rfind("파일을 읽지 못했습니다: ", 0), 0u) << b.name << ": " << r.error();
    EXPECT_LT(peak, WORKBOOK_BOUND_MIB) << b.name;
    expect_answering(b.name);
    std::cout << "[ bounds   ] " << b.name << " (" << b.bytes.size() / 1024 << " KiB): peak " << peak << " MiB, " << ms
              << " ms: " << r.error() << "\n";
  }
}

// Three editors loop uploads of the slowest workbook they can make while a
// colleague keeps adding places: the colleague's writes must not wait for the
// parsing.
TEST_F(InputBounds, AColleaguesWriteAnswersDuringSlowImports) {
  auto joined = post("/api/join", "{\"code\": \"" + join_code + "\", \"nick\": \"동료\"}", {host}, "127.0.0.3");
  ASSERT_EQ(joined.status, 200) << joined.body;
  const std::string colleague = cookie_of(joined);
  // The long attribute took seconds to refuse; the other workbook is as slow
  // as the bounds let a readable one be: all the rows an import takes, each
  // with a long inline text, and every row the same place.
  std::string row = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(560, 'x') + "</t></is></c></row>";
  std::string rows;
  for (size_t i = 0; i + 1 < IMPORT_MAX_ROWS; ++i) rows += row;
  const std::string slow[] = {long_attribute_bomb().bytes, workbook_of(rows)};

  std::atomic<bool> stop{false};
  std::atomic<int> imports{0};
  std::atomic<double> slowest_import{0};
  std::vector<std::thread> loopers;
  for (int i = 0; i < 3; ++i)
    loopers.emplace_back([&, i] {
      auto until = Clock::now() + std::chrono::seconds(30);
      while (!stop && Clock::now() < until) {
        auto t0 = Clock::now();
        auto r = post(group_path("upload") + "?name=slow.xlsx", slow[(imports + i) % 2], {host, owner},
                      "127.0.1." + std::to_string(i + 1));
        if (r.status == 0) continue;
        ++imports;
        slowest_import = std::max(slowest_import.load(), ms_since(t0));
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double worst = 0;
  int writes = 0;
  for (int i = 0; i < 12; ++i) {
    auto t0 = Clock::now();
    auto r =
        post(group_path("add"), "{\"name\": \"동료식당" + std::to_string(i) + "\"}", {host, colleague}, "127.0.0.3");
    double ms = ms_since(t0);
    worst = std::max(worst, ms);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_LT(ms, 2000) << r.body;
    writes += r.status == 200;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  stop = true;
  for (auto& t : loopers) t.join();
  std::cout << "[ bounds   ] 3 looping slow imports (" << imports << " done, slowest " << slowest_import
            << " ms): " << writes << " colleague writes, slowest " << worst << " ms\n";
}

// A body of [0,0,...] asks the JSON reader for a value per two bytes.
std::string zeros_array(size_t bytes) {
  std::string s = "[0";
  s.reserve(bytes);
  while (s.size() + 3 <= bytes) s += ",0";
  return s + "]";
}

TEST_F(InputBounds, JsonBodiesCostLittleMemory) {
  const std::string big = zeros_array(16u << 20);
  // One at a time, then four at once, where no body should be read at all.
  srv.reset_peak();
  auto r = post("/api/view", big, {host});
  EXPECT_EQ(r.status, 413) << r.body;
  double one = srv.peak_mib();
  EXPECT_LT(one, JSON_BOUND_MIB);

  srv.reset_peak();
  std::vector<std::thread> four;
  std::atomic<int> refused{0};
  for (int i = 0; i < 4; ++i)
    four.emplace_back([&, i] {
      auto rr = post("/api/view", big, {host}, "127.0.2." + std::to_string(i + 1));
      refused += rr.status == 413;
    });
  for (auto& t : four) t.join();
  double four_peak = srv.peak_mib();
  EXPECT_EQ(refused, 4);
  EXPECT_LT(four_peak, JSON_BOUND_MIB);

  // The largest JSON body any route takes (a paste), of the same shape: its
  // values are bounded as they are built.
  srv.reset_peak();
  r = post(group_path("paste"), zeros_array(UPLOAD_BODY_MAX), {host, owner});
  EXPECT_EQ(r.status, 413) << r.body.substr(0, 200);
  EXPECT_NE(r.error().find("JSON 값이 너무 많습니다"), std::string::npos) << r.error();
  double paste_peak = srv.peak_mib();
  EXPECT_LT(paste_peak, JSON_BOUND_MIB);
  expect_answering("JSON bodies");
  std::cout << "[ bounds   ] 16 MB JSON body: one " << one << " MiB, four at once " << four_peak << " MiB; a paste of "
            << (UPLOAD_BODY_MAX >> 20) << " MiB of [0,0,...]: " << paste_peak << " MiB\n";
}

// Connections that each send the head of an upload of the largest body and
// nearly all of that body, then hold it; the i-th from address_of(i).
class HeldBodies {
 public:
  template <class AddressOf>
  HeldBodies(int port, const std::string& head, int count, AddressOf address_of) {
    const std::string nearly(UPLOAD_BODY_MAX - 1, 'a');
    for (int i = 0; i < count; ++i) {
      int fd = connect_from(port, address_of(i));
      if (fd >= 0) fds_.push_back(fd);
    }
    // Eight senders at a time, each filling its share of the connections.
    std::vector<std::thread> senders;
    for (size_t s = 0; s < 8; ++s)
      senders.emplace_back([&, s] {
        for (size_t i = s; i < fds_.size(); i += 8)
          if (send_bytes(fds_[i], head)) send_bytes(fds_[i], nearly);
      });
    for (auto& t : senders) t.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~HeldBodies() {
    for (int fd : fds_) ::close(fd);
  }
  // Ends every body early and counts the connections refused over the
  // budget (each 503 must say when to come back).
  int refused() {
    int n = 0;
    for (int fd : fds_) {
      ::shutdown(fd, SHUT_WR);
      std::string reply = read_all(fd, 5000);
      if (reply.rfind("HTTP/1.0 503", 0) != 0) continue;
      ++n;
      EXPECT_NE(reply.find("\r\nRetry-After: 5\r\n"), std::string::npos) << reply.substr(0, 300);
    }
    return n;
  }

 private:
  std::vector<int> fds_;
};

// Many connections from four addresses hold bodies: what they make the
// server buffer stays within its budget, and others are still served.
TEST_F(InputBounds, HeldBodiesStayWithinTheBudget) {
  srv.reset_peak();
  HeldBodies held(srv.port(), largest_upload_head(), 48, [](int i) { return "127.0.5." + std::to_string(1 + i % 4); });
  expect_answering("held bodies");
  double peak = srv.peak_mib();
  int refused = held.refused();
  EXPECT_LT(peak, WORKBOOK_BOUND_MIB);
  EXPECT_GT(refused, 0);
  std::cout << "[ bounds   ] 48 connections holding " << (UPLOAD_BODY_MAX >> 20) << " MiB bodies: peak " << peak
            << " MiB, " << refused << " refused over the budget\n";
}

// One address holding as many bodies as its connection slots allow leaves
// room in the budget for another address's upload.
TEST_F(InputBounds, OneAddressHoldingBodiesLeavesRoomForOthers) {
  HeldBodies held(srv.port(), largest_upload_head(), ADDRESS_SHARE, [](int) { return std::string("127.0.0.2"); });
  std::string csv;
  for (int i = 0; csv.size() <= JSON_BODY_MAX; ++i)
    csv += "place" + std::to_string(i) + std::string(PLACE_NAME_MAX - 12, 'x') + "\n";
  auto r = post(group_path("upload") + "?name=colleague.csv", csv, {host, owner}, "127.0.0.3");
  EXPECT_EQ(r.status, 200) << r.body.substr(0, 300);
  const int refused = held.refused();
  EXPECT_EQ(static_cast<size_t>(ADDRESS_SHARE - refused) * UPLOAD_BODY_MAX, ADDRESS_BODY_SHARE);
  std::cout << "[ bounds   ] one address holding " << ADDRESS_SHARE << " bodies: " << ADDRESS_SHARE - refused
            << " taken, " << refused << " refused; another address's " << csv.size() / 1024
            << " KiB upload: " << r.status << "\n";
}

// A visitor without the route's right is answered from the head of its
// request: no byte of the body is waited for and no budget is held, so the
// bodies it announces keep nobody else's upload out.
TEST_F(InputBounds, AVisitorWithoutTheRightIsRefusedBeforeItsBody) {
  struct Case {
    std::string target;
    size_t length;
    std::string message;
  };
  const std::vector<Case> cases{
      {"/api/admin/restore", RESTORE_BODY_MAX, "관리자만 되돌릴 수 있습니다"},
      {group_path("upload") + "?name=x.csv", UPLOAD_BODY_MAX, "이 그룹의 구성원이 아닙니다"},
      {group_path("paste"), UPLOAD_BODY_MAX, "이 그룹의 구성원이 아닙니다"},
      {group_path("import"), CODE_BODY_MAX, "이 그룹의 구성원이 아닙니다"},
  };
  std::vector<int> open;
  for (const Case& c : cases) {
    // From an address that is no administrator's, with no cookie: neither
    // the administrator nor a member of the group.
    int fd = connect_from(srv.port(), "127.0.0.4");
    ASSERT_GE(fd, 0);
    open.push_back(fd);
    ASSERT_TRUE(send_bytes(fd, "POST " + c.target + " HTTP/1.0\r\n" + host +
                                   "\r\nContent-Length: " + std::to_string(c.length) + "\r\n\r\n"));
    // The reply comes with the body still unsent.
    const std::string reply = read_all(fd, 10000);
    EXPECT_EQ(reply.rfind("HTTP/1.0 403", 0), 0u) << c.target << ": " << reply.substr(0, 300);
    EXPECT_NE(reply.find(c.message), std::string::npos) << c.target << ": " << reply.substr(0, 300);
  }
  // With the restore refused, an owner holding two of the largest uploads
  // leaves room for a colleague's.
  HeldBodies held(srv.port(), largest_upload_head(), 2, [](int) { return std::string("127.0.0.2"); });
  std::string csv;
  for (int i = 0; csv.size() <= 80 * 1024; ++i)
    csv += "colleague" + std::to_string(i) + std::string(PLACE_NAME_MAX - 16, 'x') + "\n";
  auto r = post(group_path("upload") + "?name=colleague.csv", csv, {host, owner}, "127.0.0.3");
  EXPECT_EQ(r.status, 200) << r.body.substr(0, 300);
  EXPECT_EQ(held.refused(), 0);
  for (int fd : open) ::close(fd);
}

}  // namespace
}  // namespace lw::test
