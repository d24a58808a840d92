// One launcher per data folder on Windows: a byte-range lock on a file under
// LOCALAPPDATA, and the window found by its process to come forward.
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "base/random.hpp"
#include "host/instance.hpp"
#include "host/instance_parts.hpp"
#include "host/platform.hpp"

namespace lw {

// Windows names ignore case.
void fold_key_case(std::filesystem::path::string_type& text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
}

// The lock covers one byte far past the record, so that the record itself
// stays readable for later starts while the lock is held.
struct LauncherLock::File {
  HANDLE h = INVALID_HANDLE_VALUE;
};

LauncherLock::LauncherLock() : token_(strong_hex(LAUNCHER_TOKEN_BYTES)) {}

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
  std::string out(LAUNCHER_RECORD_MAX, '\0');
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
  std::string record = launcher_record_text(port, token_);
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
    std::optional<RunningLauncher> r = parse_launcher_record(read_all(h));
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

}  // namespace lw
