#include "tests/support/temp_db.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace lw::test {

TempDb::TempDb() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lw-db-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
  dir_ = tmpl;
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
