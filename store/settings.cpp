#include "store/settings.hpp"

namespace lw {

std::string get_set(Db& db, std::string_view key, std::string_view def) {
  SQLite::Statement q(db, "SELECT v FROM settings WHERE k = ?");
  q.bind(1, std::string(key));
  if (q.executeStep()) return q.getColumn(0).getString();
  return std::string(def);
}

void put_set(Db& db, std::string_view key, std::string_view value) {
  SQLite::Statement q(db, "INSERT INTO settings (k, v) VALUES (?, ?) ON CONFLICT(k) DO UPDATE SET v = excluded.v");
  q.bind(1, std::string(key));
  q.bind(2, std::string(value));
  q.exec();
}

}  // namespace lw
