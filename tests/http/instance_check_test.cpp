#include <gtest/gtest.h>

#include <chrono>

#include "host/instance.hpp"
#include "host/instance_check.hpp"
#include "host/platform.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/test_server.hpp"

using namespace lw;
using namespace std::chrono_literals;

namespace {
const std::string TOKEN = "00112233445566778899aabbccddeeff";
const std::string NONCE = "0123456789abcdef0123456789abcdef";
}  // namespace

// The launcher's server answers the challenge with the proof only for this
// PC itself; a LAN visitor, a request relayed by a proxy, and any server
// without a token see no such route; a malformed challenge is refused.
TEST(InstanceCheck, OnlyThePcItselfGetsTheProof) {
  test::TestServer server(0, {}, TOKEN);
  const std::string proof = instance_proof(TOKEN, NONCE, current_pid(), data_folder_key(server.data_dir()));
  test::Client local(server, "127.0.0.1");
  test::HttpResponse r = local.get("/api/instance?nonce=" + NONCE);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\": true, \"proof\": \"" + proof + "\"}");

  struct Case {
    const char* what;
    std::string from;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"a LAN visitor", "127.0.0.2", "/api/instance?nonce=" + NONCE, {}, 404},
      {"through a proxy", "127.0.0.1", "/api/instance?nonce=" + NONCE, {{"X-Forwarded-For", "10.0.0.7"}}, 404},
      {"no challenge", "127.0.0.1", "/api/instance", {}, 400},
      {"a short challenge", "127.0.0.1", "/api/instance?nonce=0123", {}, 400},
      {"capitals", "127.0.0.1", "/api/instance?nonce=0123456789ABCDEF0123456789ABCDEF", {}, 400},
  };
  for (const Case& c : cases) {
    test::Client client(server, c.from);
    test::HttpResponse got = client.request("GET", c.target, "", c.headers);
    EXPECT_EQ(got.status, c.status) << c.what << ": " << got.body;
    EXPECT_EQ(got.body.find("proof"), std::string::npos) << c.what;
  }

  test::TestServer plain;
  test::Client other(plain, "127.0.0.1");
  EXPECT_EQ(other.get("/api/instance?nonce=" + NONCE).status, 404);
}

// A later start believes a record only when the server on its port proves
// the record's token, process id and data folder; nothing listening, another
// server, or any part of the record wrong is no launcher.
TEST(InstanceCheck, ConfirmsOnlyTheRecordedLauncher) {
  test::TestServer server(0, {}, TOKEN);
  test::TestServer plain;
  test::TempDir elsewhere;
  const RunningLauncher right{server.port(), current_pid(), TOKEN};
  EXPECT_TRUE(confirms_instance(right, server.data_dir(), 10s));

  RunningLauncher wrong_token = right;
  wrong_token.token = "ffeeddccbbaa99887766554433221100";
  RunningLauncher wrong_pid = right;
  wrong_pid.pid = right.pid + 1;
  RunningLauncher no_token_server = right;
  no_token_server.port = plain.port();
  EXPECT_FALSE(confirms_instance(wrong_token, server.data_dir(), 10s));
  EXPECT_FALSE(confirms_instance(wrong_pid, server.data_dir(), 10s));
  EXPECT_FALSE(confirms_instance(no_token_server, plain.data_dir(), 10s));
  EXPECT_FALSE(confirms_instance(right, elsewhere.path(), 10s));
}
