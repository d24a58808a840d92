/*
 * Keeps the old value as an optional, so a variable that was unset is removed again, not left
 * empty.
 */
#include "tests/support/env_var.hpp"

#include <cstdlib>

#include "host/platform.hpp"

namespace lw::test {

// old_ reads name_, not the moved-from parameter, which works because name_ is declared first.
EnvGuard::EnvGuard(std::string name) : name_(std::move(name)), old_(env_utf8(name_.c_str())) {}

EnvGuard::~EnvGuard() {
  if (old_)
    set_env(name_, *old_);
  else
    unset_env(name_);
}

}  // namespace lw::test
