#pragma once
// Temporary places for tests: a fresh folder (make_temp_dir), and a fresh
// database file made by init_db in one, with one connection for the test.
// Each goes, with everything in it, when the object does.
#include <optional>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace lw::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return dir_; }
  // The path of a file of that name in the folder (not made).
  std::string file(std::string_view name) const { return dir_ + "/" + std::string(name); }

 private:
  std::string dir_;
};

class TempDb {
 public:
  TempDb();
  ~TempDb();
  TempDb(const TempDb&) = delete;
  TempDb& operator=(const TempDb&) = delete;
  const std::string& path() const { return path_; }
  Db& db() { return *db_; }

 private:
  TempDir dir_;
  std::string path_;
  std::optional<Db> db_;
};

}  // namespace lw::test
