#pragma once
// What a copy was taken for, kept inside the copy itself: the copy taken
// right before a group's deletion names that group, so the list of copies
// can say whose deletion each one undoes. The note lives in a table of its
// own, copy_note, which only copies hold: a whole restore rebuilds the
// database from the system's own tables and so leaves it behind.
#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"

namespace lw {

struct CopyNote {
  int64_t group_id = 0;
  std::string group_name;
};

// Writes the note into the copy file at path (replacing any note it held).
// Throws std::runtime_error or SQLite::Exception on failure.
void write_copy_note(const std::string& path, const CopyNote& note);
// The note of a copy opened read-only; none when it has none.
std::optional<CopyNote> read_copy_note(Db& copy);

}  // namespace lw
