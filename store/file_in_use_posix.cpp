// Whether another program holds the database file, on POSIX systems: their
// locks are advisory, so no open file keeps this program out of it.
#include "store/file_in_use.hpp"

namespace lw {

bool held_exclusively_elsewhere(const std::string&) { return false; }

}  // namespace lw
