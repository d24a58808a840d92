// The launcher lock against what only POSIX record locks allow: a process
// that merely holds a shared lock on the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "host/instance.hpp"
#include "host/platform.hpp"
#include "tests/support/launchers.hpp"

using namespace lw;
using namespace lw::test;
using namespace std::chrono_literals;

// Anything that merely holds the lock file (a shared lock is enough for
// fcntl) is no launcher: its record, or an old one beside it, is not taken
// for a running launcher, a later start takes over with a lock of its own,
// and the holder is never signalled.
TEST(LauncherLock, BorrowedLockIsTakenOver) {
  OwnFolders own;
  test::TempDir a;
  // An old run's record, naming a process that is not the holder.
  { std::ofstream(utf8_path(lock_file_path(a.path()))) << "8090 1 0123456789abcdef0123456789abcdef\n"; }
  OtherLauncher borrower(a.path(), 0, /*borrow=*/true);
  EXPECT_EQ(LauncherLock::take(a.path()), nullptr);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(running_launcher(a.path(), 5s));  // not the holder's record: no wait for it
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4s);

  std::unique_ptr<LauncherLock> mine = LauncherLock::take_over(a.path());
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine->held());
  mine->publish(8095);
  // (fcntl does not show a process its own locks: the record is read as it is.)
  std::string record;
  std::getline(std::ifstream(utf8_path(lock_file_path(a.path()))), record);
  EXPECT_EQ(record, "8095 " + std::to_string(::getpid()) + " " + mine->token());
  EXPECT_TRUE(borrower.alive());
}
