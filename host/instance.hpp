#pragma once
// One launcher per data folder. The first launcher on a folder holds a lock
// on DATA/launcher.lock for as long as it runs and records its server's port
// there; a later start on the same folder finds it there and hands over (the
// browser opens on the running server, whose window comes forward) instead of
// starting a second server on the same database. Another data folder has a
// lock of its own, so launchers of different folders run side by side.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lw {

class LauncherLock {
 public:
  // Takes the folder's lock; nullptr when another launcher holds it. When the
  // lock file cannot be made at all (a folder that cannot be written), the
  // result holds nothing and the launcher runs as if it were alone.
  static std::unique_ptr<LauncherLock> take(const std::string& data_dir);
  ~LauncherLock();
  LauncherLock(const LauncherLock&) = delete;
  LauncherLock& operator=(const LauncherLock&) = delete;

  // Records the port the server is bound to, for later starts to find.
  void publish(int port);

 private:
  LauncherLock() = default;
  struct File;
  std::unique_ptr<File> file_;
};

struct RunningLauncher {
  int port = 0;
  long pid = 0;
};

// The launcher that holds the folder's lock, once it has recorded its port;
// waits up to `wait` for that while it is still starting. Nothing when no
// launcher holds the folder, or it never recorded a port.
std::optional<RunningLauncher> running_launcher(const std::string& data_dir, std::chrono::milliseconds wait);

// Asks the launcher with that process id to bring its window to the front.
void bring_forward(const RunningLauncher& running);

// The running launcher's side of bring_forward: raise runs, in a thread of
// its own, whenever a later start asks. Call before any other thread starts.
// (On Windows the later start raises the window itself; nothing to do here.)
void on_bring_forward(std::function<void()> raise);

}  // namespace lw
