#pragma once
// Setting the environment from tests, on Linux and on Windows alike. Values
// are UTF-8; on Windows they go through the wide API, as the program reads
// them.
#include <optional>
#include <string>

namespace lw::test {

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// Puts a variable back the way it was when the guard was made.
class EnvGuard {
 public:
  explicit EnvGuard(std::string name);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace lw::test
