#include "host/instance.hpp"

#include <cstdio>
#include <string>
#include <thread>

#include "host/platform.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace lw {
namespace {

std::string lock_path(const std::string& data_dir) { return path_utf8(utf8_path(data_dir) / "launcher.lock"); }

// "PORT PID" as the running launcher records it; nothing while it is empty
// (the launcher is still starting) or when it holds anything else.
std::optional<RunningLauncher> parse_record(const std::string& text) {
  RunningLauncher r;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d %ld%c", &r.port, &r.pid, &tail) < 2) return std::nullopt;
  if (r.port < 1 || r.port > 65535 || r.pid <= 0) return std::nullopt;
  return r;
}

}  // namespace

#ifdef _WIN32

// The lock covers one byte far past the record, so that the record itself
// stays readable for later starts while the lock is held.
struct LauncherLock::File {
  HANDLE h = INVALID_HANDLE_VALUE;
};

namespace {
constexpr DWORD LOCK_OFFSET_HIGH = 0x7fffffff;

HANDLE open_lock_file(const std::string& data_dir) {
  std::wstring path = utf8_path(lock_path(data_dir)).wstring();
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool try_lock(HANDLE h) {
  OVERLAPPED at{};
  at.OffsetHigh = LOCK_OFFSET_HIGH;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

std::string read_all(HANDLE h) {
  std::string out(64, '\0');
  DWORD got = 0;
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  if (!ReadFile(h, out.data(), static_cast<DWORD>(out.size() - 1), &got, nullptr)) return {};
  out.resize(got);
  return out;
}
}  // namespace

std::unique_ptr<LauncherLock> LauncherLock::take(const std::string& data_dir) {
  std::unique_ptr<LauncherLock> lock(new LauncherLock());
  HANDLE h = open_lock_file(data_dir);
  if (h == INVALID_HANDLE_VALUE) return lock;
  if (!try_lock(h)) {
    CloseHandle(h);
    return nullptr;
  }
  // An older run's record is no longer true.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  lock->file_ = std::make_unique<File>();
  lock->file_->h = h;
  return lock;
}

LauncherLock::~LauncherLock() {
  if (file_ && file_->h != INVALID_HANDLE_VALUE) CloseHandle(file_->h);
}

void LauncherLock::publish(int port) {
  if (!file_) return;
  std::string record = std::to_string(port) + " " + std::to_string(GetCurrentProcessId()) + "\n";
  DWORD put = 0;
  SetFilePointer(file_->h, 0, nullptr, FILE_BEGIN);
  WriteFile(file_->h, record.data(), static_cast<DWORD>(record.size()), &put, nullptr);
  SetEndOfFile(file_->h);
}

std::optional<RunningLauncher> running_launcher(const std::string& data_dir, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    HANDLE h = open_lock_file(data_dir);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    if (try_lock(h)) {  // nobody holds it (any more)
      CloseHandle(h);
      return std::nullopt;
    }
    std::optional<RunningLauncher> r = parse_record(read_all(h));
    CloseHandle(h);
    if (r || std::chrono::steady_clock::now() >= until) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

namespace {
struct Found {
  DWORD pid;
  HWND window;
};
BOOL CALLBACK find_toplevel(HWND w, LPARAM arg) {
  Found* f = reinterpret_cast<Found*>(arg);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[32] = {0};
  GetClassNameW(w, cls, 32);
  if (pid == f->pid && std::wstring(cls) == L"TkTopLevel") {
    f->window = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

// The program the user just started may hand the foreground to another
// window; the running launcher itself could not take it.
void bring_forward(const RunningLauncher& running) {
  Found f{static_cast<DWORD>(running.pid), nullptr};
  EnumWindows(find_toplevel, reinterpret_cast<LPARAM>(&f));
  if (!f.window) return;
  if (IsIconic(f.window)) ShowWindow(f.window, SW_RESTORE);
  SetForegroundWindow(f.window);
}

void on_bring_forward(std::function<void()>) {}

#else

// A POSIX record lock over the whole file: the kernel names its holder, so
// a later start asks the right process to come forward.
struct LauncherLock::File {
  int fd = -1;
};

namespace {
int open_lock_file(const std::string& data_dir) {
  return ::open(lock_path(data_dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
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
  char buf[64];
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Asking to come forward is a signal of its own, taken by a thread that
// waits for it; every thread started later inherits the blocked mask.
constexpr int RAISE_SIGNAL = SIGUSR1;
}  // namespace

std::unique_ptr<LauncherLock> LauncherLock::take(const std::string& data_dir) {
  std::unique_ptr<LauncherLock> lock(new LauncherLock());
  int fd = open_lock_file(data_dir);
  if (fd < 0) return lock;
  if (!try_lock(fd)) {
    ::close(fd);
    return nullptr;
  }
  if (::ftruncate(fd, 0) != 0) {
    // An old record stays; publish() overwrites it.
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
  std::string record = std::to_string(port) + " " + std::to_string(::getpid()) + "\n";
  if (::ftruncate(file_->fd, 0) == 0 && ::pwrite(file_->fd, record.data(), record.size(), 0) < 0) {
    // A later start then waits for a record and gives up; nothing else to do.
  }
}

std::optional<RunningLauncher> running_launcher(const std::string& data_dir, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int fd = ::open(lock_path(data_dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    long pid = holder(fd);
    std::optional<RunningLauncher> r;
    if (pid > 0) {
      r = parse_record(read_all(fd));
      if (r) r->pid = pid;  // the kernel's word over the file's
    }
    ::close(fd);
    if (pid <= 0) return std::nullopt;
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

#endif

}  // namespace lw
