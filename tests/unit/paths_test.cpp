#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/lan.hpp"
#include "host/paths.hpp"
#include "host/platform.hpp"
#include "tests/support/env_var.hpp"
#include "tests/support/temp_dir.hpp"

using namespace lw;
using lw::test::EnvGuard;
using lw::test::set_env;
using lw::test::unset_env;

namespace {
// Paths are compared with '/' for either separator: Windows joins with '\'.
std::string slashed(std::string p) {
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}
}  // namespace

TEST(Paths, DataDirectoryChoice) {
  EnvGuard g1("LW_DATA"), g2("LOCALAPPDATA"), g3("HOME"), g4("USERPROFILE");
  set_env("LW_DATA", "/tmp/x-data");
  EXPECT_EQ(source_paths().data, "/tmp/x-data");
  EXPECT_EQ(packaged_paths().data, "/tmp/x-data");
  EXPECT_EQ(slashed(source_paths().db()), "/tmp/x-data/ladlewheel.db");

  set_env("LW_DATA", "");  // empty counts as unset
  set_env("LOCALAPPDATA", "/tmp/local");
  EXPECT_EQ(slashed(packaged_paths().data), "/tmp/local/Ladlewheel");
#ifndef LW_PACKAGED
  EXPECT_EQ(source_paths().data, source_paths().base + "/data");
  EXPECT_EQ(source_paths().static_dir(), source_paths().base + "/static");
  // A source run finds the gzip twins in the build folder, not in the checkout.
  EXPECT_EQ(source_paths().twin_dir(), LW_TWIN_DIR);
  EXPECT_NE(source_paths().twin_dir(), source_paths().static_dir());
#else
  // The packaged console server keeps its data where the window program does.
  EXPECT_EQ(source_paths().data, packaged_paths().data);
  EXPECT_EQ(slashed(source_paths().static_dir()), slashed(executable_dir()) + "/static");
#endif
  // An install carries the twins beside the files.
  EXPECT_EQ(packaged_paths().twin_dir(), packaged_paths().static_dir());
  unset_env("LOCALAPPDATA");
  set_env("HOME", "/home/someone");
  EXPECT_EQ(slashed(packaged_paths().data), "/home/someone/Ladlewheel");
}

// A user named 홍길동 has Hangul in every per-user folder: the data folder is
// found, created and written under it, letter for letter. (Every Hangul
// part goes through utf8_path: a plain char text is read in the ANSI code
// page on Windows.)
TEST(Paths, HangulInTheDataLocation) {
  EnvGuard g1("LW_DATA"), g2("LOCALAPPDATA");
  std::string tmp = test::make_temp_dir("lw-paths-");
  std::string local = path_utf8(utf8_path(tmp) / utf8_path("홍길동") / "AppData" / "Local");
  unset_env("LW_DATA");
  set_env("LOCALAPPDATA", local);
  Paths p = packaged_paths();
  EXPECT_EQ(slashed(p.data), slashed(local) + "/Ladlewheel");
  make_dirs(p.data);
  make_dirs(p.data);  // an existing folder is fine
  EXPECT_TRUE(std::filesystem::is_directory(utf8_path(p.data)));
  EXPECT_TRUE(std::filesystem::exists(utf8_path(tmp) / utf8_path("홍길동") / "AppData" / "Local" / "Ladlewheel"));
  {
    std::ofstream out(utf8_path(p.db()), std::ios::binary);
    out << "x";
  }
  EXPECT_EQ(std::filesystem::file_size(utf8_path(p.db())), 1u);

  set_env("LW_DATA", path_utf8(utf8_path(tmp) / utf8_path("데이터")));
  EXPECT_EQ(slashed(packaged_paths().data), slashed(tmp) + "/데이터");
  std::filesystem::remove_all(utf8_path(tmp));
}

// The environment is read letter for letter, an empty value is not a missing
// one, and a value longer than a first guess of its size comes back whole.
TEST(Environment, ReadAsUtf8) {
  EnvGuard g("LW_TEST_ENV");
  unset_env("LW_TEST_ENV");
  EXPECT_EQ(env_utf8("LW_TEST_ENV"), std::nullopt);
  set_env("LW_TEST_ENV", "");
  EXPECT_EQ(env_utf8("LW_TEST_ENV"), std::optional<std::string>(""));
  for (const std::string& v : {std::string("홍길동 데이터"), std::string("C:\\Users\\김민준\\AppData\\Local"),
                               std::string(300, 'x') + "맑은 고딕"}) {
    set_env("LW_TEST_ENV", v);
    EXPECT_EQ(env_utf8("LW_TEST_ENV"), std::optional<std::string>(v));
  }
}

TEST(Paths, MakeDirsRefusesAFile) {
  std::string tmp = test::make_temp_dir("lw-paths-");
  std::string file = path_utf8(utf8_path(tmp) / utf8_path("파일"));
  { std::ofstream(utf8_path(file)) << "x"; }
  EXPECT_THROW(make_dirs(file), std::runtime_error);
  // The reason is the program's Korean, not the system's English.
  std::string under = path_utf8(utf8_path(file) / "data");
  try {
    make_dirs(under);
    ADD_FAILURE() << "a folder was made under a file";
  } catch (const std::runtime_error& e) {
    std::string text = e.what();
    EXPECT_EQ(text.rfind("데이터 폴더를 만들 수 없습니다: " + under + "\n", 0), 0u) << text;
    EXPECT_EQ(text.find("irectory"), std::string::npos) << text;
  }
  std::filesystem::remove_all(utf8_path(tmp));
}

TEST(LanAddresses, PrimaryFirstThenTextOrderWithoutLoopback) {
  EXPECT_EQ(order_lan_ips("192.168.0.9", {"192.168.0.10", "127.0.1.1", "192.168.0.9", "10.0.0.2", "9.1.1.1"}),
            (std::vector<std::string>{"192.168.0.9", "10.0.0.2", "192.168.0.10", "9.1.1.1"}));
  EXPECT_EQ(order_lan_ips("", {"10.0.0.2", "10.0.0.2"}), (std::vector<std::string>{"10.0.0.2"}));
  EXPECT_EQ(order_lan_ips("127.0.0.1", {"127.0.1.1"}), (std::vector<std::string>{}));
  for (const std::string& a : lan_ips()) EXPECT_NE(a.rfind("127.", 0), 0u) << a;
}
