#include "tests/support/temp_db.hpp"

#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.hpp"

namespace lw::test {

TempDb::TempDb() {
  dir_ = make_temp_dir("lw-db-");
  path_ = dir_ + "/ladlewheel.db";
  init_db(path_);
  db_.emplace(open_db(path_));
}

TempDb::~TempDb() {
  db_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace lw::test
