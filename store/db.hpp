#pragma once
// The database file: one connection per request, the schema and its migration.
#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

namespace lw {

using Db = SQLite::Database;

// A new connection to the file at path: 10 s busy timeout, foreign keys on.
// The caller owns it; dropping it without commit discards its writes.
Db open_db(const std::string& path);

// Creates the nine tables that are missing and adds the category columns to
// older files. Each statement commits on its own. Throws on any failure.
void init_db(const std::string& path);

// Write transaction for one request: BEGIN IMMEDIATE on construction, so the
// checks that follow see what the writes will be made against; rolled back on
// destruction unless commit() ran.
class WriteTx {
 public:
  explicit WriteTx(Db& db);
  ~WriteTx();
  WriteTx(const WriteTx&) = delete;
  WriteTx& operator=(const WriteTx&) = delete;
  void commit();

 private:
  Db& db_;
  bool done_ = false;
};

}  // namespace lw
