/*
 * Sets and removes environment variables through the wide Windows calls, or through setenv and
 * unsetenv elsewhere. EnvGuard saves the old value when made, and its destructor puts it back with
 * the same two functions.
 */
#include "tests/support/env_var.hpp"

#include <cstdlib>

#include "host/platform.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace lw::test {

#ifdef _WIN32
namespace {
std::wstring wide(const std::string& s) {
  std::filesystem::path p = utf8_path(s);
  return p.wstring();
}
}  // namespace

// SetEnvironmentVariableW keeps an empty value as set, as setenv does.
void set_env(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
}
void unset_env(const std::string& name) { SetEnvironmentVariableW(wide(name).c_str(), nullptr); }
#else
void set_env(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }
#endif

// name_ is declared before old_, so it already holds the moved text when env_utf8 reads it.
EnvGuard::EnvGuard(std::string name) : name_(std::move(name)), old_(env_utf8(name_.c_str())) {}

EnvGuard::~EnvGuard() {
  // A variable that was not set is removed again, since an empty value would count as set.
  if (old_)
    set_env(name_, *old_);
  else
    unset_env(name_);
}

}  // namespace lw::test
