#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "host/instance.hpp"
#include "host/platform.hpp"
#include "tests/support/env_var.hpp"
#include "tests/support/temp_db.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace lw;
using namespace std::chrono_literals;

namespace {

// The user's own folders (where the locks live) in a scratch folder, so the
// tests never meet a real launcher's lock.
class OwnFolders {
 public:
  OwnFolders() : home_("HOME"), local_("LOCALAPPDATA") {
    test::set_env("HOME", root_.path());
    test::set_env("LOCALAPPDATA", root_.path());
  }
  const std::string& path() const { return root_.path(); }

 private:
  test::TempDir root_;
  test::EnvGuard home_, local_;
};

// The other launcher: on Windows a second handle in this process already
// competes for the lock; POSIX record locks belong to a process, so there
// the holder is a child that keeps the lock until told to end. `borrow`
// makes it no launcher at all: it only holds a shared lock on the file (any
// process that can read the file could), recording nothing.
class OtherLauncher {
 public:
  OtherLauncher(const std::string& dir, int port, bool borrow = false) {
#ifdef _WIN32
    (void)borrow;
    lock_ = LauncherLock::take(dir);
    if (lock_ && port) lock_->publish(port);
    pid_ = static_cast<long>(GetCurrentProcessId());
    if (lock_) token_ = lock_->token();
#else
    int ready[2], stop[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(stop), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      close(stop[1]);  // else the end of the pipe never comes
      std::string token;
      bool held = false;
      std::unique_ptr<LauncherLock> lock;
      if (borrow) {
        int fd = ::open(lock_file_path(dir).c_str(), O_RDONLY | O_CREAT, 0600);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        held = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
        token = std::string(32, '0');
      } else {
        lock = LauncherLock::take(dir);
        held = lock && lock->held();
        if (held && port) lock->publish(port);
        if (lock) token = lock->token();
      }
      std::string msg = (held ? "y" : "n") + token;
      (void)!write(ready[1], msg.data(), msg.size());
      char c = 0;
      (void)!read(stop[0], &c, 1);
      _exit(0);
    }
    char buf[33] = {0};
    EXPECT_EQ(read(ready[0], buf, sizeof buf), 33);
    EXPECT_EQ(buf[0], 'y');
    token_.assign(buf + 1, 32);
    close(ready[0]);
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    pid_ = child;
#endif
  }
  ~OtherLauncher() { end(); }
  // True while the process runs; false once it has ended (by a signal too).
  bool alive() const {
#ifdef _WIN32
    return true;
#else
    return stop_ >= 0 && ::waitpid(static_cast<pid_t>(pid_), nullptr, WNOHANG) == 0;
#endif
  }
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
  const std::string& token() const { return token_; }

 private:
  long pid_ = 0;
  std::string token_;
#ifdef _WIN32
  std::unique_ptr<LauncherLock> lock_;
#else
  int stop_ = -1;
#endif
};

}  // namespace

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
  EXPECT_EQ(utf8_path(path).parent_path(), utf8_path(own.path()) /
#ifdef _WIN32
                                               "Ladlewheel-launcher"
#else
                                               ".cache" / "ladlewheel-launcher"
#endif
  );
  std::unique_ptr<LauncherLock> first = LauncherLock::take(unwritable);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->held());
  EXPECT_EQ(first->token().size(), 32u);
  EXPECT_NE(first->token(), LauncherLock::take(a.path())->token());  // a fresh token each time
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(utf8_path(path).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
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
#ifdef _WIN32
  std::string upper = a.file("D");
  EXPECT_EQ(data_folder_key(upper), key);
#else
  std::filesystem::create_directory_symlink(utf8_path(a.file("d")), utf8_path(a.file("link")));
  EXPECT_EQ(data_folder_key(a.file("link")), key);
#endif
}

#ifndef _WIN32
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
#endif
