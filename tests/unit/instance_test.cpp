#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/os.hpp"
#include "host/instance.hpp"
#include "host/platform.hpp"
#include "tests/support/launchers.hpp"

using namespace lw;
using namespace lw::test;
using namespace std::chrono_literals;

// A second start on the folder finds the first, its port and its token;
// another folder is free; once the first has ended, the folder is free again.
TEST(LauncherLock, OnePerDataFolder) {
  OwnFolders own;
  test::TempDir a, b;
  EXPECT_FALSE(running_launcher(a.path(), 0ms));
  {
    OtherLauncher first(a.path(), 8093);
    EXPECT_EQ(LauncherLock::take(a.path()), nullptr);
    std::optional<RunningLauncher> r = running_launcher(a.path(), 0ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->port, 8093);
    EXPECT_EQ(r->pid, first.pid());
    EXPECT_EQ(r->token, first.token());
    EXPECT_NE(LauncherLock::take(b.path()), nullptr);
    first.end();
    EXPECT_FALSE(running_launcher(a.path(), 0ms));
    EXPECT_NE(LauncherLock::take(a.path()), nullptr);
  }
}

// A launcher still starting has no port yet: a later start waits for it only
// as long as it was told to, and an old run's record does not count.
TEST(LauncherLock, NoPortYetAndStaleRecords) {
  OwnFolders own;
  test::TempDir a;
  { std::ofstream(utf8_path(lock_file_path(a.path()))) << "8090 12345 0123456789abcdef0123456789abcdef\n"; }
  EXPECT_FALSE(running_launcher(a.path(), 0ms));  // nobody holds it
  OtherLauncher starting(a.path(), 0);            // the old record is cleared on taking
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(running_launcher(a.path(), 300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
}

// The lock never lives in the data folder, so a folder that cannot be
// written (or does not exist yet) still gets its one lock.
TEST(LauncherLock, LivesInTheUsersOwnFolder) {
  OwnFolders own;
  test::TempDir a;
  const std::string unwritable = a.file("a-file") + "/data";
  { std::ofstream(utf8_path(a.file("a-file"))) << "x"; }
  const std::string path = lock_file_path(unwritable);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(utf8_path(path).parent_path(), os::windows ? utf8_path(own.path()) / "Ladlewheel-launcher"
                                                       : utf8_path(own.path()) / ".cache" / "ladlewheel-launcher");
  std::unique_ptr<LauncherLock> first = LauncherLock::take(unwritable);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->held());
  EXPECT_EQ(first->token().size(), 32u);
  EXPECT_NE(first->token(), LauncherLock::take(a.path())->token());  // a fresh token each time
  if (!os::windows) {  // Windows gives the folder under LOCALAPPDATA its own rights
    namespace fs = std::filesystem;
    std::error_code ec;
    EXPECT_EQ(fs::status(utf8_path(path), ec).permissions() & fs::perms::mask, fs::perms(0600));
    EXPECT_EQ(fs::status(utf8_path(path).parent_path(), ec).permissions() & fs::perms::mask, fs::perms(0700));
  }
}

// One folder, one key however it is written; another folder, another key.
TEST(LauncherLock, FolderKey) {
  test::TempDir a;
  std::filesystem::create_directories(utf8_path(a.file("d")));
  const std::string key = data_folder_key(a.file("d"));
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(data_folder_key(a.path() + "/./d"), key);
  EXPECT_EQ(data_folder_key(a.path() + "/d/"), key);
  EXPECT_EQ(data_folder_key(a.path() + "/x/../d"), key);
  EXPECT_NE(data_folder_key(a.file("e")), key);
  if (os::windows) {  // its names ignore case
    std::string upper = a.file("D");
    EXPECT_EQ(data_folder_key(upper), key);
  } else {
    std::filesystem::create_directory_symlink(utf8_path(a.file("d")), utf8_path(a.file("link")));
    EXPECT_EQ(data_folder_key(a.file("link")), key);
  }
}
