#include "tests/support/temp_db.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace lw::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lw-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
  dir_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

TempDb::TempDb() : path_(dir_.file("ladlewheel.db")) {
  init_db(path_);
  db_.emplace(open_db(path_));
}

// The connection closes before the folder goes.
TempDb::~TempDb() { db_.reset(); }

}  // namespace lw::test
