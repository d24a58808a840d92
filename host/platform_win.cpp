// Windows: where the executable lives, and handing a URL to the shell. The
// POSIX forms live in platform_posix.cpp. Winsock is started by the server
// before its first socket.
#include "host/platform.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/kinds.hpp"

namespace lw {
namespace {

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

// The module file name of the running program, in UTF-8, without its last
// component. The buffer grows until the whole name fits.
std::string executable_dir() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) throw std::runtime_error("실행 파일 위치를 알 수 없습니다");
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      auto slash = path.find_last_of(L"\\/");
      if (slash == std::wstring::npos) return ".";
      return narrow(path.substr(0, slash));
    }
    buf.resize(buf.size() * 2);
  }
}

long current_pid() { return static_cast<long>(GetCurrentProcessId()); }

void show_start_error(const std::string& message) {
  std::cerr << message << std::endl;
  std::wstring text = widen("라들휠을 시작하지 못했습니다.\n\n" + message);
  std::wstring title = widen(std::string(APP_NAME));
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void use_utf8_console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

// System-wide awareness: Tk reads the display's scaling once, at start-up,
// and sizes the window from it; it does not follow a window moved to a
// monitor of another scaling, so Windows keeps enlarging it there as before.
void become_dpi_aware() { SetProcessDPIAware(); }

// The wide form of the environment, so that every letter survives.
std::optional<std::string> env_utf8(const char* name) {
  std::wstring wname = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // Zero is both "not set" and "set to the empty text"; only the error
    // code tells them apart, so it is cleared first.
    SetLastError(ERROR_SUCCESS);
    DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (got < value.size()) {
      value.resize(got);
      return narrow(value);
    }
    value.resize(got);  // too small: got is the size needed, with its terminator
  }
}

// The event is named after the install folder as the installer names it: the
// long form of the path, in capitals, with '/' for each backslash (which a
// name may not hold). It lives as long as one program of the install holds it, so the
// installer knows that all of them ended once it can no longer open it.
void on_quit_request(const char* kind, std::function<void()> quit) {
  std::wstring dir = widen(executable_dir());
  std::vector<wchar_t> buf(32768);
  DWORD n = GetLongPathNameW(dir.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  if (n > 0 && n < buf.size()) dir.assign(buf.data(), n);
  CharUpperBuffW(dir.data(), static_cast<DWORD>(dir.size()));
  for (wchar_t& c : dir)
    if (c == L'\\') c = L'/';
  std::wstring name = L"Local\\Ladlewheel-" + widen(kind) + L"-" + dir;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  if (!event) return;  // a name too long: the installer then cannot ask, and says so
  std::thread([event, quit = std::move(quit)] {
    if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) quit();
  }).detach();
}

// The shell opens the URL with the default browser and returns without
// waiting for it. A failure (no browser registered) is ignored.
void open_url(const std::string& url) {
  std::wstring w = widen(url);
  ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace lw
