// The PIN sessions, stored as digests (see sessions.hpp).
#include "access/sessions.hpp"

#include "base/hash.hpp"

namespace lw {

std::string session_digest(std::string_view token) { return sha256_hex(token); }

bool session_exists(Db& db, std::string_view token) {
  if (token.empty()) return false;
  SQLite::Statement q(db, "SELECT 1 FROM sessions WHERE token = ?");
  q.bind(1, session_digest(token));
  return q.executeStep();
}

void add_session(Db& db, std::string_view token, const std::string& created) {
  SQLite::Statement ins(db, "INSERT OR IGNORE INTO sessions (token, created) VALUES (?, ?)");
  ins.bind(1, session_digest(token));
  ins.bind(2, created);
  ins.exec();
}

void end_session(Db& db, std::string_view token) {
  if (token.empty()) return;
  SQLite::Statement del(db, "DELETE FROM sessions WHERE token = ?");
  del.bind(1, session_digest(token));
  del.exec();
}

void end_sessions_but(Db& db, std::string_view keep) {
  if (keep.empty()) {
    db.exec("DELETE FROM sessions");
    return;
  }
  SQLite::Statement del(db, "DELETE FROM sessions WHERE token <> ?");
  del.bind(1, session_digest(keep));
  del.exec();
}

}  // namespace lw
