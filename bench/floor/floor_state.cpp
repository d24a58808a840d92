// The floor of the group state in this design: a thread per connection, a
// new connection to the file per request (sqlite3_open_v2, the schema parsed
// by the first statement), the state's statements in one read transaction,
// each row's columns appended to the body as JSON, the reply in one write.
// What the server adds above this is its own work: routing, the visitor's
// cookie, the rules and the reply's exact members.
// Usage: floor_state PORT DBFILE GROUP_ID UID
#include <sqlite3.h>

#include <ctime>

#include "bench/floor/floor_server.hpp"

namespace {

struct Args {
  std::string db, uid;
  long long group = 0;
};

void json_text(std::string& out, const unsigned char* s, int n) {
  out += '"';
  for (int i = 0; i < n; ++i) {
    unsigned char c = s[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Runs one statement with its texts and integers bound in order ('i' or 't'
// in `types`), each row appended as a JSON array; returns the rows.
int rows(sqlite3* db, std::string& out, const char* sql, const char* types, const long long* ints,
         const std::string* texts) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    out += "\"error\"";
    return 0;
  }
  for (int i = 0; types[i]; ++i) {
    if (types[i] == 'i')
      sqlite3_bind_int64(st, i + 1, *ints++);
    else {
      sqlite3_bind_text(st, i + 1, texts->data(), static_cast<int>(texts->size()), SQLITE_STATIC);
      ++texts;
    }
  }
  out += '[';
  int n_rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    out += n_rows++ == 0 ? "[" : ", [";
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      if (c) out += ", ";
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(st, c)); break;
        case SQLITE_NULL: out += "null"; break;
        default: json_text(out, sqlite3_column_text(st, c), sqlite3_column_bytes(st, c));
      }
    }
    out += ']';
  }
  out += "], ";
  sqlite3_finalize(st);
  return n_rows;
}

// The local day text `days` days from today, as the server reads its clock
// on every request.
std::string day_text(int days) {
  time_t t = ::time(nullptr);
  struct tm tm {};
  ::localtime_r(&t, &tm);
  tm.tm_mday += days;
  tm.tm_hour = 12;
  ::mktime(&tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

void answer(const Args& a, int fd) {
  sqlite3* db = nullptr;
  std::string body = "{\"ok\": true, \"rows\": [";
  if (sqlite3_open_v2(a.db.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
    const std::string today = day_text(0), from = day_text(-6), to = day_text(7), kind = "meal";
    const long long g = a.group;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // In the order the server runs them for a member who is not the owner.
    rows(db, body, "SELECT * FROM groups WHERE id = ?", "i", &g, nullptr);
    rows(db, body, "SELECT group_id, uid, nick, role, joined FROM members WHERE group_id = ? ORDER BY joined, rowid",
         "i", &g, nullptr);
    rows(db, body,
         "SELECT k, v FROM settings WHERE k IN ('setup_done', 'admin_ips', 'title', 'pin_hash', 'public_url', "
         "'open_create')",
         "", nullptr, nullptr);
    rows(db, body,
         "SELECT c.restaurant_id, c.day FROM closed_days c JOIN restaurants r ON r.id = c.restaurant_id "
         "WHERE r.group_id = ?",
         "i", &g, nullptr);
    // A list of up to 300 places with each one's visits counted by lookup;
    // a longer one read again, its visits counted grouped by place.
    if (rows(db, body,
             "SELECT r.id, r.name, r.kind, r.category, r.memo, (SELECT COUNT(*) FROM visits v WHERE v.group_id = "
             "r.group_id AND v.kind = r.kind AND v.name = r.name) FROM restaurants r WHERE r.group_id = ? AND "
             "r.active = 1 ORDER BY r.id LIMIT 301",
             "i", &g, nullptr) > 300) {
      rows(db, body,
           "SELECT id, name, kind, category, memo FROM restaurants WHERE group_id = ? AND active = 1 ORDER BY id", "i",
           &g, nullptr);
      rows(db, body,
           "SELECT kind, name, COUNT(*) FROM visits WHERE group_id = ? GROUP BY kind, name ORDER BY kind, name", "i",
           &g, nullptr);
    }
    const std::string near[] = {kind, from, to};
    rows(db, body,
         "SELECT id, kind, name, d, spin_id, changed_from FROM visits WHERE group_id = ? AND kind = ? AND d >= ? "
         "AND d < ? ORDER BY id DESC",
         "ittt", &g, near);
    const std::string spin[] = {kind, today};
    rows(db, body,
         "SELECT id, group_id, kind, name, d, ts, status, by_uid, category FROM spins WHERE group_id = ? AND "
         "kind = ? AND d = ? ORDER BY id DESC LIMIT 1",
         "itt", &g, spin);
    const long long spin_keys[] = {g, g};
    rows(db, body,
         "SELECT v.uid, v.vote, m.nick FROM votes v LEFT JOIN members m ON m.group_id = ? AND m.uid = v.uid "
         "WHERE v.spin_id = (SELECT MAX(id) FROM spins WHERE group_id = ? AND d = ?) ORDER BY v.rowid",
         "iit", spin_keys, &today);
    rows(db, body,
         "SELECT id, kind, name, d, changed_from, spin_id FROM visits WHERE group_id = ? ORDER BY id DESC LIMIT 30",
         "i", &g, nullptr);
    rows(db, body,
         "SELECT a.uid, a.going, m.nick FROM attendance a JOIN members m ON m.group_id = a.group_id AND "
         "m.uid = a.uid WHERE a.group_id = ? AND a.d = ? ORDER BY a.seq",
         "it", &g, &today);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  body += "null]}";
  std::string reply =
      "HTTP/1.0 200 OK\r\nServer: floor\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
      "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nCache-Control: no-store\r\n\r\n" + body;
  floor_bench::write_all(fd, reply.data(), reply.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: floor_state PORT DBFILE GROUP_ID UID\n");
    return 2;
  }
  Args a{argv[2], argv[4], std::atoll(argv[3])};
  return floor_bench::serve(std::atoi(argv[1]), [&a](int fd, const std::string&) { answer(a, fd); });
}
