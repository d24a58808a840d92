#pragma once
// The database file: one connection per request, the schema and its migration.
#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <string>
#include <string_view>

namespace lw {

using Db = SQLite::Database;

// How long a statement waits for a locked database before it fails.
inline constexpr std::chrono::milliseconds BUSY_GIVE_UP{10000};

// A new connection to the file at path, foreign keys on. A statement that
// meets a locked database looks again every millisecond and gives up with
// "database is locked" after give_up. The caller owns the connection;
// dropping it without commit discards its writes.
Db open_db(const std::string& path, std::chrono::milliseconds give_up = BUSY_GIVE_UP);

// Creates the tables that are missing (the nine of the data, then the
// guessing records) and adds the category columns to
// older files; ends the sessions an older file kept in the clear (rows that
// are not a token's SHA-256 digest); counts the statistics' tallies again
// when they are not those of the rows (store/tallies.hpp). Each statement
// commits on its own. Throws on any failure but a tally that cannot be
// rewritten in a file that cannot be written.
void init_db(const std::string& path);

// Whether the file holds a table of that name (older files lack the later ones).
bool has_table(Db& db, std::string_view table);

enum class TxKind {
  Read,   // BEGIN DEFERRED: every read of the request sees one committed state
  Write,  // BEGIN IMMEDIATE: the checks that follow see what the writes will be
          // made against, and no reader can be upgraded into a deadlock
};

// One request's transaction, opened on construction; rolled back on
// destruction unless commit() ran.
class Tx {
 public:
  Tx(Db& db, TxKind kind);
  ~Tx();
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  void commit();

 private:
  Db& db_;
  bool done_ = false;
};

class WriteTx : public Tx {
 public:
  explicit WriteTx(Db& db) : Tx(db, TxKind::Write) {}
};

}  // namespace lw
