#pragma once
// Bringing one deleted group back from a copy of the database, leaving every
// other group as it is now.
#include <cstdint>
#include <string>

#include "store/db.hpp"

namespace lw {

enum class Comeback {
  Restored,
  StillThere,  // the database still has a group with that id
  NotInCopy,   // the copy holds no group with that id
  CodeTaken,   // another group has taken its code since
  Clash,       // a row of the group has an id that a newer row has taken
};

struct ComebackResult {
  Comeback outcome = Comeback::Restored;
  std::string name;  // the group's name in the copy, when it holds the group
};

// Copies the group with that id from the database file at copy_path into
// live: its row, members, list, spins with their votes, and visits, with
// their ids. live must be inside the caller's write transaction; on any
// outcome but Restored the caller rolls it back, since some rows may be
// written already. Throws SQLite::Exception when the copy cannot be read.
ComebackResult bring_group_back(Db& live, const std::string& copy_path, int64_t group_id);

}  // namespace lw
