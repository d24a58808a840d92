#pragma once
// Replacing the whole database with a checked file while requests go on.
#include <string>

#include "store/clock.hpp"

namespace lw {

// Copies the current database at db_path into dir as a restore copy, then
// replaces its content with the file at candidate_path (checked by
// rebuild_candidate) through the backup API in one write transaction: every
// request sees the old state or the new one, whole, and every write that
// committed before the replacement is in the copy. Returns the copy's file
// name. Throws std::runtime_error when the copy or the replacement fails;
// the database is then unchanged.
//
// With no_room given, a disk without room for the copy does not stop the
// replacement: it goes on without one, returns "", and no_room says why.
std::string replace_database(const std::string& db_path, const std::string& candidate_path, const std::string& dir,
                             const LocalTime& at, std::string* no_room = nullptr);

}  // namespace lw
