#pragma once
// The PIN sessions in the table "sessions". A row holds the SHA-256 digest
// of its token, never the token itself: whoever reads the database file, or
// a copy of it, learns no cookie that works. The browser's cookie "lw_adm"
// still carries the token; its digest is looked up, digest against digest.
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace lw {

// 64 lower-case hex digits stored for the token.
std::string session_digest(std::string_view token);

// True when the token (from the cookie; "" for none) has a session row.
bool session_exists(Db& db, std::string_view token);
// A row for the token; a token that has one already keeps it. The caller commits.
void add_session(Db& db, std::string_view token, const std::string& created);
// Ends the token's session; nothing happens for "" or an unknown token.
void end_session(Db& db, std::string_view token);
// Ends every session but the token's ("" ends them all).
void end_sessions_but(Db& db, std::string_view keep);

}  // namespace lw
