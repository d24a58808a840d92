#pragma once
// Whether a file may become the database: an intact SQLite database of this
// system, brought to the current layout as start-up brings an older file.
#include <string>

namespace lw {

// The Korean reason a file was refused.
struct BadCandidate {
  std::string message;
};

// Checks the file at path, which must be a private copy: it is changed
// (rollback journal, missing columns and indexes added, as at start-up).
// Refused, with a BadCandidate: anything without the SQLite header, a file
// that fails the integrity check, and a database that lacks a table or a
// column this system writes or holds triggers or views, which this system
// never makes and which would run inside its own statements.
void check_candidate(const std::string& path);

}  // namespace lw
