/*
 * Ties a temporary folder, and a database file inside it, to the life of an object.
 */
#include "tests/support/temp_db.hpp"

#include <filesystem>
#include <system_error>

#include "host/platform.hpp"
#include "tests/support/temp_dir.hpp"

namespace lw::test {

TempDir::TempDir() : dir_(make_temp_dir("lw-test-")) {}

TempDir::~TempDir() {
  std::error_code ec;
  // With an error code, a failed removal is ignored instead of throwing out of the destructor.
  std::filesystem::remove_all(utf8_path(dir_), ec);
}

// dir_ is declared first, so the folder exists before path_ is built and init_db creates the file
// that open_db then opens.
TempDb::TempDb() : path_(dir_.file("ladlewheel.db")) {
  init_db(path_);
  db_.emplace(open_db(path_));
}

// The connection closes before the folder goes.
TempDb::~TempDb() { db_.reset(); }

}  // namespace lw::test
