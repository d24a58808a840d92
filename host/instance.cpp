#include "host/instance.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "base/hash.hpp"
#include "base/random.hpp"
#include "host/platform.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lw {
namespace {

constexpr size_t TOKEN_BYTES = 16;
constexpr int RECORD_MAX = 128;

bool is_token(const std::string& t) {
  if (t.size() != 2 * TOKEN_BYTES) return false;
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

// "PORT PID TOKEN" as the running launcher records it; nothing while it is
// empty (the launcher is still starting) or when it holds anything else.
std::optional<RunningLauncher> parse_record(const std::string& text) {
  RunningLauncher r;
  char token[2 * TOKEN_BYTES + 2] = {0};
  if (std::sscanf(text.c_str(), "%d %ld %33s", &r.port, &r.pid, token) != 3) return std::nullopt;
  r.token = token;
  if (r.port < 1 || r.port > 65535 || r.pid <= 0 || !is_token(r.token)) return std::nullopt;
  return r;
}

std::string record_text(int port, const std::string& token) {
  return std::to_string(port) + " " + std::to_string(current_pid()) + " " + token + "\n";
}

}  // namespace

std::string data_folder_key(const std::string& data_dir) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(utf8_path(data_dir), ec);
  if (ec) p = utf8_path(data_dir);
  std::filesystem::path canonical = std::filesystem::weakly_canonical(p, ec);
  if (!ec) p = canonical;
  p = p.lexically_normal();
  std::filesystem::path::string_type text = p.native();
  while (text.size() > 1 && (text.back() == '/' || text.back() == std::filesystem::path::preferred_separator))
    text.pop_back();
#ifdef _WIN32
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
#endif
  return sha256_hex(path_utf8(std::filesystem::path(text))).substr(0, 32);
}

LauncherLock::LauncherLock() : token_(strong_hex(TOKEN_BYTES)) {}

#ifdef _WIN32

// The lock covers one byte far past the record, so that the record itself
// stays readable for later starts while the lock is held.
struct LauncherLock::File {
  HANDLE h = INVALID_HANDLE_VALUE;
};

namespace {
constexpr DWORD LOCK_OFFSET_HIGH = 0x7fffffff;

// LOCALAPPDATA's folders are the user's own (Windows gives other users no
// access there).
std::string lock_dir() {
  std::optional<std::string> root = env_utf8("LOCALAPPDATA");
  if (!root || root->empty()) root = env_utf8("USERPROFILE");
  if (!root || root->empty()) return {};
  std::filesystem::path dir = utf8_path(*root) / "Ladlewheel-launcher";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) return {};
  return path_utf8(dir);
}

HANDLE open_lock_file(const std::string& path, DWORD disposition) {
  std::wstring w = utf8_path(path).wstring();
  return CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool try_lock(HANDLE h) {
  OVERLAPPED at{};
  at.OffsetHigh = LOCK_OFFSET_HIGH;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

std::string read_all(HANDLE h) {
  std::string out(RECORD_MAX, '\0');
  DWORD got = 0;
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  if (!ReadFile(h, out.data(), static_cast<DWORD>(out.size() - 1), &got, nullptr)) return {};
  out.resize(got);
  return out;
}

// Locks an open file for this launcher: the old run's record goes.
bool hold(HANDLE h) {
  if (!try_lock(h)) return false;
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  return true;
}
}  // namespace

std::string lock_file_path(const std::string& data_dir) {
  std::string dir = lock_dir();
  return dir.empty() ? std::string() : path_utf8(utf8_path(dir) / (data_folder_key(data_dir) + ".lock"));
}

std::unique_ptr<LauncherLock> LauncherLock::take(const std::string& data_dir) {
  std::unique_ptr<LauncherLock> lock(new LauncherLock());
  std::string path = lock_file_path(data_dir);
  if (path.empty()) return lock;
  HANDLE h = open_lock_file(path, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return lock;
  if (!hold(h)) {
    CloseHandle(h);
    return nullptr;
  }
  lock->file_ = std::make_unique<File>();
  lock->file_->h = h;
  return lock;
}

std::unique_ptr<LauncherLock> LauncherLock::take_over(const std::string& data_dir) {
  std::unique_ptr<LauncherLock> lock(new LauncherLock());
  std::string path = lock_file_path(data_dir);
  if (path.empty()) return lock;
  // The held file moves aside under a name of its own; its holder keeps it.
  std::wstring from = utf8_path(path).wstring();
  std::wstring aside = utf8_path(path + "." + strong_hex(4) + ".old").wstring();
  if (!MoveFileExW(from.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) return lock;
  DeleteFileW(aside.c_str());  // gone once its holder lets go
  HANDLE h = open_lock_file(path, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return lock;
  if (!hold(h)) {
    CloseHandle(h);
    return lock;
  }
  lock->file_ = std::make_unique<File>();
  lock->file_->h = h;
  return lock;
}

LauncherLock::~LauncherLock() {
  if (file_ && file_->h != INVALID_HANDLE_VALUE) CloseHandle(file_->h);
}

void LauncherLock::publish(int port) {
  if (!file_) return;
  std::string record = record_text(port, token_);
  DWORD put = 0;
  SetFilePointer(file_->h, 0, nullptr, FILE_BEGIN);
  WriteFile(file_->h, record.data(), static_cast<DWORD>(record.size()), &put, nullptr);
  SetEndOfFile(file_->h);
}

std::optional<RunningLauncher> running_launcher(const std::string& data_dir, std::chrono::milliseconds wait) {
  const std::string path = lock_file_path(data_dir);
  if (path.empty()) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    HANDLE h = open_lock_file(path, OPEN_EXISTING);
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
// a record written by anyone but the holder is not believed.
struct LauncherLock::File {
  int fd = -1;
};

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
  char buf[RECORD_MAX];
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
  std::string record = record_text(port, token_);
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
    std::optional<RunningLauncher> r = pid > 0 ? parse_record(read_all(fd)) : std::nullopt;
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

#endif

}  // namespace lw
