#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "host/instance.hpp"
#include "host/platform.hpp"
#include "tests/support/temp_db.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace lw;
using namespace std::chrono_literals;

namespace {

// The other launcher: on Windows a second handle in this process already
// competes for the lock; POSIX record locks belong to a process, so there
// the holder is a child that keeps the lock until told to end.
class OtherLauncher {
 public:
  OtherLauncher(const std::string& dir, int port) {
#ifdef _WIN32
    lock_ = LauncherLock::take(dir);
    if (lock_ && port) lock_->publish(port);
    pid_ = static_cast<long>(GetCurrentProcessId());
#else
    int ready[2], stop[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(stop), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      close(stop[1]);  // else the end of the pipe never comes
      std::unique_ptr<LauncherLock> lock = LauncherLock::take(dir);
      if (lock && port) lock->publish(port);
      char c = lock ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(stop[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(ready[0]);
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    pid_ = child;
#endif
  }
  ~OtherLauncher() { end(); }
  void end() {
#ifdef _WIN32
    lock_.reset();
#else
    if (stop_ < 0) return;
    close(stop_);
    stop_ = -1;
    int status = 0;
    waitpid(static_cast<pid_t>(pid_), &status, 0);
#endif
  }
  long pid() const { return pid_; }

 private:
  long pid_ = 0;
#ifdef _WIN32
  std::unique_ptr<LauncherLock> lock_;
#else
  int stop_ = -1;
#endif
};

}  // namespace

// A second start on the folder finds the first and its port; another folder
// is free; once the first has ended, the folder is free again.
TEST(LauncherLock, OnePerDataFolder) {
  test::TempDir a, b;
  EXPECT_FALSE(running_launcher(a.path(), 0ms));
  {
    OtherLauncher first(a.path(), 8093);
    EXPECT_EQ(LauncherLock::take(a.path()), nullptr);
    std::optional<RunningLauncher> r = running_launcher(a.path(), 0ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->port, 8093);
    EXPECT_EQ(r->pid, first.pid());
    EXPECT_NE(LauncherLock::take(b.path()), nullptr);
    first.end();
    EXPECT_FALSE(running_launcher(a.path(), 0ms));
    EXPECT_NE(LauncherLock::take(a.path()), nullptr);
  }
}

// A launcher still starting has no port yet: a later start waits for it only
// as long as it was told to, and an old run's record does not count.
TEST(LauncherLock, NoPortYetAndStaleRecords) {
  test::TempDir a;
  { std::ofstream(utf8_path(a.path()) / "launcher.lock") << "8090 12345\n"; }
  EXPECT_FALSE(running_launcher(a.path(), 0ms));  // nobody holds it
  OtherLauncher starting(a.path(), 0);            // the old record is cleared on taking
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(running_launcher(a.path(), 300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
}
