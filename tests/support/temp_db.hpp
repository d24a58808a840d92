#pragma once
// A fresh database file made by init_db in a temporary folder, with one
// connection for the test; the folder goes when the object does.
#include <optional>
#include <string>

#include "store/db.hpp"

namespace lw::test {

class TempDb {
 public:
  TempDb();
  ~TempDb();
  TempDb(const TempDb&) = delete;
  TempDb& operator=(const TempDb&) = delete;
  const std::string& path() const { return path_; }
  Db& db() { return *db_; }

 private:
  std::string dir_, path_;
  std::optional<Db> db_;
};

}  // namespace lw::test
