#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "host/platform.hpp"

namespace lw::test {

// create_directory reports whether it made the folder, so a name another
// process took in between is simply passed over.
std::string make_temp_dir(const std::string& prefix) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::mt19937 gen(rd());
  std::uniform_int_distribution<int> pick(0, sizeof LETTERS - 2);
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 10; ++i) name += LETTERS[pick(gen)];
    std::error_code ec;
    if (std::filesystem::create_directory(base / name, ec)) return path_utf8(base / name);
  }
  throw std::runtime_error("no temporary folder could be made in " + path_utf8(base));
}

}  // namespace lw::test
