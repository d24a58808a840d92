#include "store/settings.hpp"

#include "store/statement.hpp"

namespace lw {

std::string get_set(Db& db, std::string_view key, std::string_view def) {
  SQLite::Statement q = statement(db, "SELECT v FROM settings WHERE k = ?", key);
  if (q.executeStep()) return q.getColumn(0).getString();
  return std::string(def);
}

void put_set(Db& db, std::string_view key, std::string_view value) {
  run(db, "INSERT INTO settings (k, v) VALUES (?, ?) ON CONFLICT(k) DO UPDATE SET v = excluded.v", key, value);
}

Settings Settings::read(Db& db) {
  // Only the catalogue's keys: other rows of the table (the login records
  // kept per address) are no settings and would only grow the map.
  SQLite::Statement q(db,
                      "SELECT k, v FROM settings WHERE k IN "
                      "('setup_done', 'admin_ips', 'title', 'pin_hash', 'public_url', 'open_create')");
  Settings s;
  while (q.executeStep()) s.values_.emplace(q.getColumn(0).getString(), q.getColumn(1).getString());
  return s;
}

std::string Settings::get(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(def) : it->second;
}

}  // namespace lw
