// Setting the environment on Windows, through its wide form.
#include <windows.h>

#include "host/platform.hpp"
#include "tests/support/env_var.hpp"

namespace lw::test {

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

}  // namespace lw::test
