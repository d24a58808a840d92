/*
 * Keeps a single row in copy_note: writing empties the table before it inserts, and reading takes
 * one row or reports none.
 */
#include "store/copy_note.hpp"

#include "store/statement.hpp"

namespace lw {

void write_copy_note(const std::string& path, const CopyNote& note) {
  Db copy(path, SQLite::OPEN_READWRITE);
  // A failure part way rolls all of it back, leaving the earlier note in place.
  SQLite::Transaction tx(copy);
  copy.exec("CREATE TABLE IF NOT EXISTS copy_note (group_id INTEGER NOT NULL, group_name TEXT NOT NULL)");
  copy.exec("DELETE FROM copy_note");
  run(copy, "INSERT INTO copy_note (group_id, group_name) VALUES (?, ?)", note.group_id, note.group_name);
  tx.commit();
}

std::optional<CopyNote> read_copy_note(Db& copy) {
  // Preparing the SELECT would throw without the table.
  if (!copy.tableExists("copy_note")) return std::nullopt;
  SQLite::Statement q(copy, "SELECT group_id, group_name FROM copy_note LIMIT 1");
  if (!q.executeStep()) return std::nullopt;
  return CopyNote{q.getColumn(0).getInt64(), q.getColumn(1).getString()};
}

}  // namespace lw
