// One launcher per data folder on POSIX systems: a record lock on a file in a
// private folder of the user's, and a signal to bring the window forward.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "base/random.hpp"
#include "host/instance.hpp"
#include "host/instance_parts.hpp"
#include "host/platform.hpp"

namespace lw {

// Names keep their case.
void fold_key_case(std::filesystem::path::string_type&) {}

// A POSIX record lock over the whole file: the kernel names its holder, so
// a record written by anyone but the holder is not believed.
struct LauncherLock::File {
  int fd = -1;
};

LauncherLock::LauncherLock() : token_(strong_hex(LAUNCHER_TOKEN_BYTES)) {}

namespace {

// A folder only this user can enter: made 0700, and refused when it is a
// link, another user's, or open to others (then nobody else can read a
// token or lock a file in it).
bool private_dir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(utf8_path(dir), ec);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

std::string lock_dir() {
  std::optional<std::string> home = env_utf8("HOME");
  if (home && !home->empty()) {
    std::string dir = path_utf8(utf8_path(*home) / ".cache" / "ladlewheel-launcher");
    if (private_dir(dir)) return dir;
  }
  std::string dir = "/tmp/ladlewheel-launcher-" + std::to_string(::geteuid());
  return private_dir(dir) ? dir : std::string();
}

int open_lock_file(const std::string& path, int extra) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | extra, 0600);
  if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
    // A file of another owner cannot be tightened; the folder keeps others out.
  }
  return fd;
}

bool try_lock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_SETLK, &fl) == 0;
}

long holder(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
  return static_cast<long>(fl.l_pid);
}

std::string read_all(int fd) {
  char buf[LAUNCHER_RECORD_MAX];
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Locks an open file for this launcher: the old run's record goes.
bool hold(int fd) {
  if (!try_lock(fd)) return false;
  if (::ftruncate(fd, 0) != 0) {
    // An old record stays; publish() overwrites it.
  }
  return true;
}

// Asking to come forward is a signal of its own, taken by a thread that
// waits for it; every thread started later inherits the blocked mask.
constexpr int RAISE_SIGNAL = SIGUSR1;
}  // namespace

std::string lock_file_path(const std::string& data_dir) {
  std::string dir = lock_dir();
  return dir.empty() ? std::string() : dir + "/" + data_folder_key(data_dir) + ".lock";
}

std::unique_ptr<LauncherLock> LauncherLock::take(const std::string& data_dir) {
  std::unique_ptr<LauncherLock> lock(new LauncherLock());
  std::string path = lock_file_path(data_dir);
  if (path.empty()) return lock;
  int fd = open_lock_file(path, 0);
  if (fd < 0) return lock;
  if (!hold(fd)) {
    ::close(fd);
    return nullptr;
  }
  lock->file_ = std::make_unique<File>();
  lock->file_->fd = fd;
  return lock;
}

std::unique_ptr<LauncherLock> LauncherLock::take_over(const std::string& data_dir) {
  std::unique_ptr<LauncherLock> lock(new LauncherLock());
  std::string path = lock_file_path(data_dir);
  if (path.empty()) return lock;
  // The holder keeps the old file, now nameless; the name gets a new one.
  ::unlink(path.c_str());
  int fd = open_lock_file(path, O_EXCL);
  if (fd < 0) fd = open_lock_file(path, 0);  // another start took over first
  if (fd < 0) return lock;
  if (!hold(fd)) {
    ::close(fd);
    return lock;
  }
  lock->file_ = std::make_unique<File>();
  lock->file_->fd = fd;
  return lock;
}

LauncherLock::~LauncherLock() {
  if (file_ && file_->fd >= 0) ::close(file_->fd);
}

void LauncherLock::publish(int port) {
  if (!file_) return;
  std::string record = launcher_record_text(port, token_);
  if (::ftruncate(file_->fd, 0) == 0 && ::pwrite(file_->fd, record.data(), record.size(), 0) < 0) {
    // A later start then finds no record and takes over; nothing else to do.
  }
}

std::optional<RunningLauncher> running_launcher(const std::string& data_dir, std::chrono::milliseconds wait) {
  const std::string path = lock_file_path(data_dir);
  if (path.empty()) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    long pid = holder(fd);
    std::optional<RunningLauncher> r = pid > 0 ? parse_launcher_record(read_all(fd)) : std::nullopt;
    ::close(fd);
    if (pid <= 0) return std::nullopt;
    // A record by another process than the lock's holder is nobody's claim.
    if (r && r->pid != pid) return std::nullopt;
    if (r || std::chrono::steady_clock::now() >= until) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void bring_forward(const RunningLauncher& running) { ::kill(static_cast<pid_t>(running.pid), RAISE_SIGNAL); }

void on_bring_forward(std::function<void()> raise) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, RAISE_SIGNAL);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, raise = std::move(raise)] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) == 0 && sig == RAISE_SIGNAL) raise();
    }
  }).detach();
}

}  // namespace lw
