// The PIN sessions, stored as digests (see sessions.hpp).
#include "access/sessions.hpp"

#include "base/hash.hpp"
#include "store/statement.hpp"

namespace lw {

// The digest takes no salt, so a token gives the same text each time and its row can be found by
// equality; changing the digest would orphan the sessions already stored.
std::string session_digest(std::string_view token) { return sha256_hex(token); }

bool session_exists(Db& db, std::string_view token) {
  // Without this, "" would be hashed and looked up like any other token.
  if (token.empty()) return false;
  SQLite::Statement q = statement(db, "SELECT 1 FROM sessions WHERE token = ?", session_digest(token));
  return q.executeStep();
}

void add_session(Db& db, std::string_view token, const std::string& created) {
  // On a repeated token, OR IGNORE also keeps the first created value.
  run(db, "INSERT OR IGNORE INTO sessions (token, created) VALUES (?, ?)", session_digest(token), created);
}

void end_session(Db& db, std::string_view token) {
  if (token.empty()) return;
  run(db, "DELETE FROM sessions WHERE token = ?", session_digest(token));
}

void end_sessions_but(Db& db, std::string_view keep) {
  // Hashing "" would spare a row stored under that digest, so ending all sessions uses a DELETE
  // without a condition.
  if (keep.empty()) {
    db.exec("DELETE FROM sessions");
    return;
  }
  run(db, "DELETE FROM sessions WHERE token <> ?", session_digest(keep));
}

}  // namespace lw
