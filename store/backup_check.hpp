#pragma once
// Whether a file may become the database, and the database made of it: the
// file's rows, table by table, in a fresh file of this program's own schema.
// Nothing of the file's own schema (keys, constraints, indexes) is adopted.
#include <string>

namespace lw {

// The Korean reason a file was refused.
struct BadCandidate {
  std::string message;
};

// Reads the file at candidate, which is only read, and writes a new
// database at fresh (which must not exist) holding its rows in the current
// layout, as start-up brings an older file. The candidate is opened read
// only, with schema functions untrusted, SQLite's limits lowered and a time
// bound, so that nothing in it can run, grow memory or take long. Refused,
// with a BadCandidate: anything without the SQLite header, a file that fails
// the integrity check, and a database that lacks a table or a column this
// program writes, or holds anything but tables and the indexes this program
// makes (views, triggers, virtual tables, generated columns in its tables,
// other indexes), or whose rows break this program's keys.
void rebuild_candidate(const std::string& candidate, const std::string& fresh);

}  // namespace lw
