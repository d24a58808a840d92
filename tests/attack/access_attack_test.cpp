// Guessing and holding on, played as a hostile colleague would: join codes
// and PINs guessed from one address and from many, a proxy on the
// installing PC, members without end, a table of guessing records grown
// huge, and readers too slow to take their replies. Each must be refused
// or outlasted; the figures are printed for the record.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "access/admin.hpp"
#include "access/throttle.hpp"
#include "groups/groups.hpp"
#include "store/settings.hpp"
#include "http/limits.hpp"
#include "tests/attack/live_server.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class AccessAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(srv.port(), 0);
    office = set_up_with_group(srv);
    ASSERT_NE(office.id, 0);
    Db db = open_db(srv.db_path());
    code = db.execAndGet("SELECT code FROM groups WHERE id = " + std::to_string(office.id)).getString();
  }

  HttpResponse send(const std::string& method, const std::string& target, const std::string& body,
                    std::vector<std::string> headers, const std::string& from_ip) {
    headers.insert(headers.begin(), office.host);
    return raw_exchange(srv.port(), request_bytes(method, target, body, headers), from_ip, 30000);
  }

  LiveServer srv;
  OwnedGroup office;
  std::string code;
};

// Wrong codes from one address: a few are looked at, then none, while the
// replies keep coming quickly; the right code from another address joins.
TEST_F(AccessAttack, JoinCodeGuessingIsHeldToAFewChecks) {
  int checked = 0, held = 0, attempts = 0;
  auto t0 = Clock::now();
  for (; attempts < 500 && ms_since(t0) < 20000; ++attempts) {
    char guess[7];
    std::snprintf(guess, sizeof guess, "ZZ%04d", attempts);  // never a code: 0 and 1 are not in the alphabet
    auto r = send("POST", "/api/join", std::string("{\"code\": \"") + guess + "\"}", {}, "127.0.5.1");
    ASSERT_EQ(r.status, 400);
    if (r.error() == "공유코드가 맞지 않습니다")
      ++checked;
    else if (r.error().rfind("공유코드를 여러 번 틀렸습니다. ", 0) == 0 && r.header("Retry-After"))
      ++held;
  }
  double per_second = attempts / (ms_since(t0) / 1000);
  EXPECT_EQ(checked, THROTTLE_FREE_FAILURES - 1);  // the fifth miss is answered with the wait
  EXPECT_EQ(checked + held, attempts);
  EXPECT_EQ(send("POST", "/api/join", "{\"code\": \"" + code + "\"}", {}, "127.0.5.2").status, 200);
  std::cout << "[ attack   ] " << attempts << " wrong join codes from one address, answered at " << per_second
            << " per second: " << checked + 1 << " codes looked at\n";
}

// 40 addresses, 6 wrong PINs each: the budget of all addresses together
// stops the checks long before each address's own limit would.
TEST_F(AccessAttack, PinGuessingFromFortyAddressesMeetsTheBudget) {
  int answered = 0;
  for (int round = 0; round < 6; ++round)
    for (int a = 1; a <= 40; ++a) {
      auto r = send("POST", "/api/admin/login", "{\"pin\": \"" + std::to_string(1000 + round * 40 + a) + "\"}", {},
                    "127.0.6." + std::to_string(a));
      EXPECT_EQ(r.status, 403);
      ++answered;
    }
  Db db = open_db(srv.db_path());
  auto budget = load_throttle(db, PIN_BUDGET_KEY);
  ASSERT_TRUE(budget);
  EXPECT_EQ(budget->failures, PIN_BUDGET);  // every PIN looked at was a miss the budget counted
  // The installing PC is still an administrator, without any PIN.
  auto admin = send("GET", "/api/admin", "", {}, "127.0.0.1");
  EXPECT_EQ(admin.status, 200);
  std::cout << "[ attack   ] " << answered << " wrong PINs from 40 addresses: " << budget->failures
            << " PINs checked\n";
}

// Every request of a proxy on the installing PC comes from 127.0.0.1; the
// forwarding headers it adds take the address right away.
TEST_F(AccessAttack, AProxyOnTheInstallingPcMakesNobodyAdministrator) {
  for (const char* fwd : {"X-Forwarded-For: 192.168.0.50", "X-Real-IP: 192.168.0.50", "Forwarded: for=192.168.0.50"}) {
    auto r = send("GET", "/api/admin", "", {fwd}, "127.0.0.1");
    EXPECT_EQ(r.status, 403) << fwd;
    EXPECT_EQ(r.body.find(code), std::string::npos) << "a join code leaked";
    r = send("POST", "/api/admin/delgroup", "{\"group_id\": " + std::to_string(office.id) + "}", {fwd}, "127.0.0.1");
    EXPECT_EQ(r.status, 403) << fwd;
  }
  Db db = open_db(srv.db_path());
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM groups").getInt64(), 1);
}

// Cookieless joins stop at the member maximum, and the state every screen
// polls stays small there.
TEST_F(AccessAttack, MembersStopAtTheMaximumAndTheStateStaysSmall) {
  {
    Db db = open_db(srv.db_path());
    db.exec("BEGIN");
    SQLite::Statement ins(db, "INSERT INTO members (group_id, uid, nick, role, joined) VALUES (?, ?, ?, 'member', ?)");
    for (int64_t i = 1; i < MAX_MEMBERS; ++i) {
      ins.reset();
      ins.bind(1, office.id);
      ins.bind(2, "seed" + std::to_string(i));
      ins.bind(3, std::string("가나다라마바사아자차카타파하가나다라마바"));  // 20 characters, the nick's maximum
      ins.bind(4, "2026-01-01T12:00:00");
      ins.exec();
    }
    db.exec("COMMIT");
  }
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    auto r = send("POST", "/api/join", "{\"code\": \"" + code + "\"}", {}, "127.0.7.1");
    refused += r.status == 400 && r.error() == "이 그룹은 인원이 가득 찼습니다 (최대 300명)";
  }
  EXPECT_EQ(refused, 20);
  Db db = open_db(srv.db_path());
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM members").getInt64(), MAX_MEMBERS);
  std::string owner = db.execAndGet("SELECT uid FROM members WHERE role = 'owner'").getString();
  auto t0 = Clock::now();
  auto state =
      send("GET", "/api/g/" + std::to_string(office.id) + "/state", "", {"Cookie: lw_uid=" + owner}, "127.0.0.2");
  double ms = ms_since(t0);
  EXPECT_EQ(state.status, 200);
  EXPECT_LT(state.body.size(), 100u * 1024);
  std::cout << "[ attack   ] state with " << MAX_MEMBERS << " members of 20-character nicks: " << state.body.size()
            << " bytes in " << ms << " ms\n";
}

// A file whose guessing records were grown huge (200,000 fresh ones): a
// miss from a new address is still one short write, and colleagues' writes
// during a crowd of misses go through.
TEST_F(AccessAttack, HugeGuessingRecordsCostAMissLittle) {
  {
    Db db = open_db(srv.db_path());
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO throttle SELECT 'pin:10.' || i, 1, 0, strftime('%s', 'now') - 600 FROM n");
  }
  double worst = 0;
  for (int a = 1; a <= 10; ++a) {
    auto t0 = Clock::now();
    auto r = send("POST", "/api/admin/login", "{\"pin\": \"1111\"}", {}, "127.0.8." + std::to_string(a));
    worst = std::max(worst, ms_since(t0));
    EXPECT_EQ(r.status, 403);
  }
  EXPECT_LT(worst, 100);

  // 60 misses at once from fresh addresses beside a colleague creating groups.
  std::vector<std::thread> crowd;
  for (int a = 0; a < 60; ++a)
    crowd.emplace_back(
        [this, a] { send("POST", "/api/admin/login", "{\"pin\": \"2222\"}", {}, "127.0.9." + std::to_string(1 + a)); });
  int created = 0;
  for (int i = 0; i < 5; ++i)
    created += send("POST", "/api/group", "{\"name\": \"또\"}", {}, "127.0.0.3").status == 200;
  for (std::thread& t : crowd) t.join();
  EXPECT_EQ(created, 5);
  std::cout << "[ attack   ] PIN miss with 200,000 guessing records: at most " << worst << " ms\n";
}

// Readers that ask for the page and take it 2 KB at a time hold every slot
// (four addresses, each at its share); a normal request still answers
// quickly. The send buffer is kept small here as on a LAN, where the
// system cannot hold a whole reply for a client that does not read.
TEST(AccessAttackSlowReaders, ReadersTooSlowForTheirReplyDoNotStarveOthers) {
  ServerLimits limits;
  limits.send_buffer = 16384;
  TestServer srv(0, limits);
  std::vector<int> slow;
  for (int i = 0; i < MAX_CONNECTIONS; ++i) {
    int small = 2048;
    int fd = connect_from(srv.port(), "127.0.10." + std::to_string(1 + i / ADDRESS_SHARE));
    ASSERT_GE(fd, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send_bytes(fd, "GET / HTTP/1.0\r\n\r\n");
    slow.push_back(fd);
  }
  ::usleep(700 * 1000);
  double worst = 0;
  for (int round = 0; round < 4; ++round) {
    char buf[2048];
    for (int fd : slow) (void)::recv(fd, buf, sizeof buf, MSG_DONTWAIT);  // 2 KB now and then
    auto t0 = Clock::now();
    auto r = raw_exchange(srv.port(), "GET /api/me HTTP/1.0\r\n\r\n", "127.0.0.2", 10000);
    double ms = ms_since(t0);
    worst = std::max(worst, ms);
    EXPECT_EQ(r.status, 200);
    EXPECT_LT(ms, 2000);
    ::usleep(300 * 1000);
  }
  for (int fd : slow) ::close(fd);
  std::cout << "[ attack   ] 64 slow readers from 4 addresses: a normal request in at most " << worst << " ms\n";
}

}  // namespace
}  // namespace lw::test
