#pragma once
// One launcher per data folder. The first launcher on a folder holds a lock
// for as long as it runs and records its server's port, its process id and a
// random instance token there; a later start on the same folder hands over
// (the browser opens on the running server, whose window comes forward)
// instead of starting a second server on the same database. Another data
// folder has a lock of its own, so launchers of different folders run side
// by side.
//
// The lock does not live in the data folder, which may be read-only or
// shared: it lives in a folder of the user's own (LOCALAPPDATA on Windows,
// ~/.cache elsewhere), private to the user, in a file named after the data
// folder's full path. A later start trusts a lock only once the server on the
// recorded port proves that it knows the token (host/instance_check.hpp); any
// other holder of the file is no launcher of ours, and the start takes over.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lw {

// The folder's identity in lock names and proofs: 32 hex digits of the
// SHA-256 of its full path (symbolic links resolved; on Windows in
// capitals, since its names ignore case).
std::string data_folder_key(const std::string& data_dir);

// Where the data folder's lock lives; empty when the user has no folder of
// their own that can hold it.
std::string lock_file_path(const std::string& data_dir);

class LauncherLock {
 public:
  // Takes the folder's lock with a fresh token; nullptr when something else
  // holds the lock file. When no lock file can be made at all, the result
  // holds nothing and the launcher runs as if it were alone.
  static std::unique_ptr<LauncherLock> take(const std::string& data_dir);
  // For a holder that did not prove itself a launcher of this folder: puts a
  // new lock file in place of the held one (the holder keeps the old one to
  // itself) and takes it. Holds nothing when even that fails.
  static std::unique_ptr<LauncherLock> take_over(const std::string& data_dir);
  ~LauncherLock();
  LauncherLock(const LauncherLock&) = delete;
  LauncherLock& operator=(const LauncherLock&) = delete;

  // The token the server proves itself with (32 hex digits, strong random).
  const std::string& token() const { return token_; }
  // True when a lock file is held (false: running alone, see take()).
  bool held() const { return file_ != nullptr; }
  // Records the port the server is bound to, for later starts to find.
  void publish(int port);

 private:
  LauncherLock();
  struct File;
  std::unique_ptr<File> file_;
  std::string token_;
};

struct RunningLauncher {
  int port = 0;
  long pid = 0;
  std::string token;
};

// What the holder of the folder's lock recorded, once it has recorded it;
// waits up to `wait` for that while it is still starting. Nothing when no
// one holds the lock, or the holder recorded nothing (on POSIX also when the
// record names another process than the one holding the lock). The record
// is a claim: check it (confirms_instance) before trusting it.
std::optional<RunningLauncher> running_launcher(const std::string& data_dir, std::chrono::milliseconds wait);

// Asks the launcher with that process id to bring its window to the front.
// Only for a launcher that proved itself (confirms_instance).
void bring_forward(const RunningLauncher& running);

// The running launcher's side of bring_forward: raise runs, in a thread of
// its own, whenever a later start asks. Call before any other thread starts.
// (On Windows the later start raises the window itself; nothing to do here.)
void on_bring_forward(std::function<void()> raise);

}  // namespace lw
