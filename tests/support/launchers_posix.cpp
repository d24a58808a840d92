// The other launcher on POSIX systems: a child process holding the lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/launchers.hpp"

namespace lw::test {

// The child takes the lock and reports on the ready pipe; the parent waits for that report, so the
// lock is already held when the constructor returns.
OtherLauncher::OtherLauncher(const std::string& dir, int port, bool borrow) {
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
      // A read lock needs only a readable descriptor; the zero start and length cover the whole
      // file.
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
    // Always 33 bytes when the token has 32 characters: y or n, then the token.
    std::string msg = (held ? "y" : "n") + token;
    (void)!write(ready[1], msg.data(), msg.size());
    char c = 0;
    (void)!read(stop[0], &c, 1);
    // Leaves without running the exit handlers and destructors copied from the test process; the
    // lock goes with the process.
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
}

// Zero means still running. Once this call has reaped the child, later calls get -1, which also
// reads as false.
bool OtherLauncher::alive() const { return stop_ >= 0 && ::waitpid(static_cast<pid_t>(pid_), nullptr, WNOHANG) == 0; }

void OtherLauncher::end() {
  if (stop_ < 0) return;
  close(stop_);
  stop_ = -1;
  int status = 0;
  waitpid(static_cast<pid_t>(pid_), &status, 0);
}

}  // namespace lw::test
