// The same-origin rule for POSTs and the Host check of the address right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/host_check.hpp"
#include "access/same_origin.hpp"

namespace lw {
namespace {

// Stands for a header that was not sent, which differs from one sent with empty text: without an
// Origin a request can pass, while an empty Origin is refused.
const char* ABSENT = nullptr;

TEST(SameOrigin, TableOfOriginFetchSiteAndHost) {
  struct Case {
    const char* origin;
    const char* fetch_site;
    const char* host;
    bool refused;
  } cases[] = {
      // Non-browser clients send neither header.
      {ABSENT, ABSENT, "127.0.0.1:8090", false},
      {ABSENT, ABSENT, ABSENT, false},
      // The page itself, under any name it was opened by.
      {"http://127.0.0.1:8090", "same-origin", "127.0.0.1:8090", false},
      {"http://localhost:8090", ABSENT, "localhost:8090", false},
      {"http://192.168.0.7:8090", ABSENT, "192.168.0.7:8090", false},
      {"http://LunchPC:8090", ABSENT, "lunchpc:8090", false},   // names ignore case
      {"http://lunchpc.:8090", ABSENT, "LUNCHPC:8090", false},  // a trailing dot is the same name
      {"http://[::1]:8090", ABSENT, "[::1]:8090", false},
      {"http://lunch.example", ABSENT, "lunch.example:80", false},  // the default port written or not
      {"https://lunch.example", ABSENT, "lunch.example", false},    // behind a proxy speaking https
      {"http://127.0.0.1:8090", "none", "127.0.0.1:8090", false},   // typed or bookmarked
      // Another site, port or scheme is another origin.
      {"http://evil.example", ABSENT, "127.0.0.1:8090", true},
      {"http://evil.example", "cross-site", "127.0.0.1:8090", true},
      {"http://localhost:3000", "same-site", "localhost:8090", true},  // same site, other port
      {"http://127.0.0.1:8090", ABSENT, "127.0.0.1:8091", true},
      {"https://127.0.0.1:8090", ABSENT, "127.0.0.1:8090", false},  // same host and port
      {"http://127.0.0.1", ABSENT, "127.0.0.1:8090", true},
      {"http://127.0.0.1.evil.example:8090", ABSENT, "127.0.0.1:8090", true},
      // Fetch metadata alone decides when the Origin is missing.
      {ABSENT, "cross-site", "127.0.0.1:8090", true},
      {ABSENT, "CROSS-SITE", "127.0.0.1:8090", true},
      {ABSENT, "same-site", "127.0.0.1:8090", false},
      // Opaque and malformed origins, and an origin without a Host to match.
      {"null", ABSENT, "127.0.0.1:8090", true},
      {"", ABSENT, "127.0.0.1:8090", true},
      {"file://", ABSENT, "127.0.0.1:8090", true},
      {"chrome-extension://abc", ABSENT, "127.0.0.1:8090", true},
      {"http://127.0.0.1:8090/path", ABSENT, "127.0.0.1:8090", true},
      {"http://user@127.0.0.1:8090", ABSENT, "127.0.0.1:8090", true},
      {"http://127.0.0.1:99999", ABSENT, "127.0.0.1:99999", true},
      {"http://127.0.0.1:8090", ABSENT, ABSENT, true},
      {"http://127.0.0.1:8090", ABSENT, "127.0.0.1:80x", true},
  };
  for (const Case& c : cases) {
    // The strings give the pointers in the next call something to point at; nullptr is still
    // passed for an absent header, so the "" used here does not reach cross_site in its place.
    std::string o = c.origin ? c.origin : "", f = c.fetch_site ? c.fetch_site : "", h = c.host ? c.host : "";
    EXPECT_EQ(cross_site(c.origin ? &o : nullptr, c.fetch_site ? &f : nullptr, c.host ? &h : nullptr), c.refused)
        << "Origin " << (c.origin ? c.origin : "-") << ", Sec-Fetch-Site " << (c.fetch_site ? c.fetch_site : "-")
        << ", Host " << (c.host ? c.host : "-");
  }
}

// Blanks around the text, the dot at the end and the brackets of an IPv6 address are removed, and
// letters become lower case. A colon must be followed by a port, so "host:" fails while "host"
// alone passes. 65536 is one above the highest port.
TEST(SameOrigin, SplitsHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;  // -1: none written
  } cases[] = {
      {"127.0.0.1:8090", true, "127.0.0.1", 8090},
      {"LunchPC", true, "lunchpc", -1},
      {"[::1]:8090", true, "::1", 8090},
      {" localhost. ", true, "localhost", -1},
      {"", false, "", -1},
      {":8090", false, "", -1},
      {"a b", false, "", -1},
      {"[::1", false, "", -1},
      {"host:", false, "", -1},
      {"host:65536", false, "", -1},
      {"host/x", false, "", -1},
      {"[zz]:1", false, "", -1},
  };
  for (const Case& c : cases) {
    auto hp = split_host(c.text);
    // ASSERT ends the test when the outcome differs from the table. After it, an empty hp is an
    // expected refusal with no parts to compare.
    ASSERT_EQ(hp.has_value(), c.ok) << c.text;
    if (!hp) continue;
    EXPECT_EQ(hp->host, c.host) << c.text;
    // No real port is -1, so value_or tells "no port written" apart from any written one.
    EXPECT_EQ(hp->port.value_or(-1), c.port) << c.text;
  }
}

// Any 127.x.x.x address counts, and so do names below localhost. The refused ones are near misses:
// a loopback text that is only the start of a longer name, an address with three parts, a part
// above 255, and a part with a leading zero.
TEST(HostCheck, LoopbackNamesAndAddresses) {
  for (const char* h : {"localhost", "LOCALHOST", "app.localhost", "127.0.0.1", "127.1.2.3", "::1"})
    EXPECT_TRUE(is_loopback_host(h)) << h;
  for (const char* h : {"localhost.evil.example", "127.0.0.1.evil.example", "127.0.0", "128.0.0.1", "127.0.0.256",
                        "10.0.0.1", "evil.example", "::2", "0127.0.0.1"})
    EXPECT_FALSE(is_loopback_host(h)) << h;
}

TEST(HostCheck, OwnNamesOfThisPc) {
  // The result is in lower case and in a fixed order: the full computer name, its first label,
  // that label with ".local", the addresses as given, then the host of the public address without
  // port and path.
  std::vector<std::string> names =
      own_host_names("LunchPC.corp.example", {"192.168.0.7", "10.1.2.3"}, "http://Lunch.Example.com:8090/x");
  EXPECT_EQ(names, (std::vector<std::string>{"lunchpc.corp.example", "lunchpc", "lunchpc.local", "192.168.0.7",
                                             "10.1.2.3", "lunch.example.com"}));
  EXPECT_EQ(own_host_names("", {}, ""), std::vector<std::string>{});

  struct Case {
    const char* host;
    bool names_server;
  } cases[] = {
      {"localhost", true},    {"127.0.0.1", true},         {"lunchpc", true},
      {"LUNCHPC", true},      {"lunchpc.local", true},     {"lunchpc.corp.example", true},
      {"192.168.0.7", true},  {"lunch.example.com", true}, {"lunchpc.evil.example", false},
      {"192.168.0.8", false}, {"evil.example", false},     {"example.com", false},
  };
  // A listed name must match as a whole: "lunchpc" does not admit "lunchpc.evil.example", and
  // "lunch.example.com" does not admit "example.com". Each host gets a port because the Host
  // header usually carries one, but the names hold none, so the port plays no part.
  for (const Case& c : cases) {
    auto hp = split_host(std::string(c.host) + ":8090");
    ASSERT_TRUE(hp) << c.host;
    EXPECT_EQ(host_names_server(*hp, names), c.names_server) << c.host;
  }
}

TEST(HostCheck, HostOfThePublicAddress) {
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://lunch.example.com:8090/", "lunch.example.com"},
      {"https://Lunch.Example.com", "lunch.example.com"},
      {"lunch.example.com:8090", "lunch.example.com"},
      {"lunch.example.com", "lunch.example.com"},
      {"http://user:pw@host.example/x?y#z", "host.example"},
      {"http://[fe80::1]:8090/", "fe80::1"},
      {"", ""},
      {"점심 주소", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(url_host(c.url), c.host) << c.url;
}

}  // namespace
}  // namespace lw
