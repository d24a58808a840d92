#pragma once
// Launchers for the launcher-lock tests: the user's own folders in a scratch
// folder, and another launcher holding a folder's lock.
#include <memory>
#include <string>

#include "host/instance.hpp"
#include "tests/support/env_var.hpp"
#include "tests/support/temp_db.hpp"

namespace lw::test {

// The user's own folders (where the locks live) in a scratch folder, so the
// tests never meet a real launcher's lock.
class OwnFolders {
 public:
  OwnFolders() : home_("HOME"), local_("LOCALAPPDATA") {
    set_env("HOME", root_.path());
    set_env("LOCALAPPDATA", root_.path());
  }
  const std::string& path() const { return root_.path(); }

 private:
  TempDir root_;
  EnvGuard home_, local_;
};

// The other launcher: on Windows a second handle in this process already
// competes for the lock; POSIX record locks belong to a process, so there
// the holder is a child that keeps the lock until told to end. `borrow`
// makes it no launcher at all: it only holds a shared lock on the file (any
// process that can read the file could), recording nothing.
class OtherLauncher {
 public:
  OtherLauncher(const std::string& dir, int port, bool borrow = false);
  ~OtherLauncher() { end(); }
  // True while the process runs; false once it has ended (by a signal too).
  bool alive() const;
  void end();
  long pid() const { return pid_; }
  const std::string& token() const { return token_; }

 private:
  long pid_ = 0;
  std::string token_;
  std::unique_ptr<LauncherLock> lock_;  // Windows: the lock held in this process
  int stop_ = -1;                       // POSIX: the pipe that tells the child to end
};

}  // namespace lw::test
