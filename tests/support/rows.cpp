/*
 * Inserts single rows into the restaurants, spins and visits tables with bound parameters, on the
 * connection the caller passes in. Nothing is checked here first: if SQLite refuses a row, exec
 * throws and the test sees the exception.
 */
#include "tests/support/rows.hpp"

namespace lw::test {

void add_place(Db& db, int64_t group_id, const std::string& name, const std::string& kind, const std::string& category,
               bool active) {
  // Bind numbers start at 1 and follow the column list of the statement. Here name comes before
  // kind, while the other two inserts have kind first.
  SQLite::Statement q(db, "INSERT INTO restaurants (group_id, name, kind, category, active) VALUES (?, ?, ?, ?, ?)");
  q.bind(1, group_id);
  q.bind(2, name);
  q.bind(3, kind);
  q.bind(4, category);
  q.bind(5, active ? 1 : 0);
  q.exec();
}

int64_t add_spin(Db& db, int64_t group_id, const std::string& day, const std::string& name, const std::string& status,
                 const std::string& kind, const std::string& by_uid) {
  SQLite::Statement q(db,
                      "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid) VALUES (?, ?, ?, ?, ?, ?, ?)");
  q.bind(1, group_id);
  q.bind(2, kind);
  q.bind(3, name);
  q.bind(4, day);
  // The time stamp is the day with a fixed time added, so "2024-05-01" gives
  // "2024-05-01T12:00:00". Two spins of one day therefore share the same ts.
  q.bind(5, day + "T12:00:00");
  q.bind(6, status);
  q.bind(7, by_uid);
  q.exec();
  // The id belongs to the connection's latest insert, so it must be read before anything else is
  // inserted through db.
  return db.getLastInsertRowid();
}

int64_t add_visit(Db& db, int64_t group_id, const std::string& day, const std::string& name, const std::string& kind,
                  std::optional<int64_t> spin_id) {
  SQLite::Statement q(db, "INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (?, ?, ?, ?, ?)");
  q.bind(1, group_id);
  q.bind(2, kind);
  q.bind(3, name);
  q.bind(4, day);
  // bind with an index and no value stores NULL, which keeps a visit without a spin apart from one
  // with spin id 0.
  if (spin_id)
    q.bind(5, *spin_id);
  else
    q.bind(5);
  q.exec();
  return db.getLastInsertRowid();
}

}  // namespace lw::test
