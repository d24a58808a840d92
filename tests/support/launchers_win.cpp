// The other launcher on Windows: a second lock handle in this process.
#include <windows.h>

#include "tests/support/launchers.hpp"

namespace lw::test {

OtherLauncher::OtherLauncher(const std::string& dir, int port, bool borrow) {
  (void)borrow;
  lock_ = LauncherLock::take(dir);
  if (lock_ && port) lock_->publish(port);
  pid_ = static_cast<long>(GetCurrentProcessId());
  if (lock_) token_ = lock_->token();
}

bool OtherLauncher::alive() const { return true; }

void OtherLauncher::end() { lock_.reset(); }

}  // namespace lw::test
