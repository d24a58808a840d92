#include <gtest/gtest.h>

#include <cstdlib>

#include "host/lan.hpp"
#include "host/paths.hpp"

using namespace lw;

namespace {
struct EnvGuard {
  const char* name;
  std::string old;
  bool had;
  explicit EnvGuard(const char* n) : name(n), had(std::getenv(n)) {
    if (had) old = std::getenv(n);
  }
  ~EnvGuard() {
    if (had)
      ::setenv(name, old.c_str(), 1);
    else
      ::unsetenv(name);
  }
};
}  // namespace

TEST(Paths, DataDirectoryChoice) {
  EnvGuard g1("LW_DATA"), g2("LOCALAPPDATA"), g3("HOME");
  ::setenv("LW_DATA", "/tmp/x-data", 1);
  EXPECT_EQ(source_paths().data, "/tmp/x-data");
  EXPECT_EQ(packaged_paths().data, "/tmp/x-data");
  EXPECT_EQ(source_paths().db(), "/tmp/x-data/ladlewheel.db");

  ::setenv("LW_DATA", "", 1);  // empty counts as unset
  EXPECT_EQ(source_paths().data, source_paths().base + "/data");
  EXPECT_EQ(source_paths().static_dir(), source_paths().base + "/static");
  ::setenv("LOCALAPPDATA", "/tmp/local", 1);
  EXPECT_EQ(packaged_paths().data, "/tmp/local/Ladlewheel");
  ::unsetenv("LOCALAPPDATA");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(packaged_paths().data, "/home/someone/Ladlewheel");
}

TEST(LanAddresses, PrimaryFirstThenTextOrderWithoutLoopback) {
  EXPECT_EQ(order_lan_ips("192.168.0.9", {"192.168.0.10", "127.0.1.1", "192.168.0.9", "10.0.0.2", "9.1.1.1"}),
            (std::vector<std::string>{"192.168.0.9", "10.0.0.2", "192.168.0.10", "9.1.1.1"}));
  EXPECT_EQ(order_lan_ips("", {"10.0.0.2", "10.0.0.2"}), (std::vector<std::string>{"10.0.0.2"}));
  EXPECT_EQ(order_lan_ips("127.0.0.1", {"127.0.1.1"}), (std::vector<std::string>{}));
  for (const std::string& a : lan_ips()) EXPECT_NE(a.rfind("127.", 0), 0u) << a;
}
