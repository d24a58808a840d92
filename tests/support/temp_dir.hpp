#pragma once
// A fresh, empty folder under the system's temporary folder, on Linux and on
// Windows alike; the caller removes it.
#include <string>

namespace lw::test {

// "<temp>/<prefix><random>"; the folder exists when this returns. Throws
// std::runtime_error when none could be made.
std::string make_temp_dir(const std::string& prefix);

}  // namespace lw::test
