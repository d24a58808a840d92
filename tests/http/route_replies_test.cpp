// Every route's reply, byte for byte, against replies recorded in
// tests/data/route_replies.txt: each GET and POST endpoint and every group
// action, with the refusals of each (a body that is no JSON object, a body
// larger than the route takes, a visitor without the right), on one
// installation walked from its first-run setup to a restore. The clock is
// fixed, the draw's generator seeded and every visitor id fixed; what still
// differs between runs is masked: the Date header, the administrator's
// session token, this machine's addresses, the port and the data folder.
//
// The client's files are compared with the files they are served from, so
// an edited page leaves the recording as it is.
//
// With LW_RECORD_ROUTE_REPLIES=1 the test writes the file instead of
// comparing: only for a deliberate change of the replies.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/hash.hpp"
#include "base/text.hpp"
#include "groups/member_key.hpp"
#include "http/limits.hpp"
#include "store/clock.hpp"
#include "tests/support/recording.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

// One server is walked through a fixed script of raw requests, and each reply becomes a
// tab-separated line of label, status line, headers and body. Visitors are told apart by loopback
// address and cookie, which also decide their rights. The lines pile up in the fixture and are
// handed to the recording helper after the last request. The steps share one database and one
// seeded generator, so a request added, dropped or moved can change the ids and draws in the lines
// after it.
const std::string FIXTURE = std::string(LW_TEST_DATA) + "/route_replies.txt";

// A visitor with a fixed id; an administrator's session token is added to
// the cookie once it has one.
struct Visitor {
  std::string ip, uid, adm;
  // Before the login the cookie is just "lw_uid=00000000000000d0"; afterwards "; lw_adm=" and the
  // token follow it.
  std::string cookie() const { return "lw_uid=" + uid + (adm.empty() ? "" : "; lw_adm=" + adm); }
};

std::string file_bytes(const std::string& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, so the
  // served body does not match it and lands in the recording line instead.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // An empty search text is found at every position, so the loop below would insert without end.
  if (from.empty()) return;
  // The search goes on behind the text just put in, so a replacement that contains the searched
  // text is not replaced again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The hex digits after every `name` replaced by a mark.
void mask_token(std::string& s, const std::string& name) {
  // "lw_adm=3fa9; Path=/" becomes "lw_adm=<token>; Path=/". The mark goes in even when no digit
  // follows the name, so an empty value and a token look alike in the recording.
  for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
    size_t end = at + name.size();
    while (end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end]))) ++end;
    s.replace(at + name.size(), end - at - name.size(), "<token>");
  }
}

// The list of this machine's addresses, wherever a reply carries one.
void mask_urls(std::string& s) {
  // The list is cut at the first closing bracket, which relies on no address in it holding one. An
  // unclosed list is left as it is. The replacement has no opening bracket, so the search does not
  // find it again.
  for (size_t at = s.find("\"urls\": ["); at != std::string::npos; at = s.find("\"urls\": [", at + 1)) {
    size_t end = s.find(']', at);
    if (end == std::string::npos) return;
    s.replace(at, end + 1 - at, "\"urls\": -");
  }
}

// One line of text: backslashes, line ends and tabs written as escapes.
std::string one_line(std::string_view s) {
  std::string out;
  // Lines separate the replies and tabs their fields, so neither may appear raw in a body.
  // Backslashes are doubled to keep two cases apart: a real line end becomes \n, while a JSON
  // escape already written as \n becomes \\n.
  for (char ch : s) {
    if (ch == '\\')
      out += "\\\\";
    else if (ch == '\n')
      out += "\\n";
    else if (ch == '\r')
      out += "\\r";
    else if (ch == '\t')
      out += "\\t";
    else
      out += ch;
  }
  return out;
}

// A workbook's bytes with the times of its zip entries cleared: they are the
// moment it was written, which the server's fixed clock does not reach.
std::string without_zip_times(std::string z) {
  // In the zip format an entry's time and date take four bytes, at offset 10 of a local header (PK
  // 3 4) and offset 12 of a central directory header (PK 1 2). The bound of 16 covers the larger,
  // 12 + 4, so neither write runs past the end. The length stays the same.
  for (size_t at = z.find("PK"); at != std::string::npos && at + 16 <= z.size(); at = z.find("PK", at + 2)) {
    if (z.compare(at, 4, "PK\x03\x04") == 0) z.replace(at + 10, 4, 4, '\0');
    if (z.compare(at, 4, "PK\x01\x02") == 0) z.replace(at + 12, 4, 4, '\0');
  }
  return z;
}

bool texty(const std::string* ctype) {
  // A reply without a Content-Type counts as text, so its body is written out and not hashed.
  if (!ctype) return true;
  return ctype->starts_with("application/json") || ctype->starts_with("text/");
}

class RouteReplies : public ::testing::Test {
 protected:
  // A request as a browser of that visitor sends it, with extra header lines.
  HttpResponse send(const Visitor& v, const std::string& method, const std::string& target, const std::string& body,
                    std::vector<std::string> extra = {}) {
    // The Host header carries the server's own name and port. Requests that need another one are
    // built by hand and sent through raw_exchange.
    std::vector<std::string> headers = {"Host: 127.0.0.1:" + std::to_string(srv.port()), "Cookie: " + v.cookie()};
    headers.insert(headers.end(), extra.begin(), extra.end());
    return raw_exchange(srv.port(), request_bytes(method, target, body, headers), v.ip);
  }
  // A POST head announcing n bytes, with none of them sent.
  HttpResponse announce(const Visitor& v, const std::string& target, size_t n) {
    // The head promises n bytes and ends there. With n over a route's bound this shows a refusal
    // made from the head alone; with n inside it, what happens when the bytes do not come.
    std::string head = "POST " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(srv.port()) +
                       "\r\nCookie: " + v.cookie() + "\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n";
    return raw_exchange(srv.port(), head, v.ip);
  }

  std::string masked(std::string s) const {
    replace_all(s, srv.data_dir(), "<data>");
    // The colon is part of the search, so the same digits in an id or a length stay as they are.
    replace_all(s, ":" + std::to_string(srv.port()), ":<port>");
    mask_token(s, "lw_adm=");
    mask_urls(s);
    return s;
  }

  // static_name: the file under static/ the body should be.
  void record(const std::string& label, const HttpResponse& r, const std::string& static_name = {}) {
    // A connection closed without a reply is recorded as such, since it has no status line.
    std::string line = label + "\t" + (r.closed_without_reply ? "closed" : r.status_line);
    std::string from_file;
    if (!static_name.empty()) from_file = file_bytes(std::string(LW_SOURCE_DIR) + "/static/" + static_name);
    // Headers are written in the order and spelling they arrived in, so a reordered header changes
    // the line too.
    for (const auto& [k, v] : r.headers) {
      std::string value = v;
      if (ascii_lower(k) == "date") value = "<date>";
      // The length is masked only when it equals the file's size; a wrong one stays in the line
      // and fails the comparison.
      if (ascii_lower(k) == "content-length" && !static_name.empty() && v == std::to_string(from_file.size()))
        value = "<file>";
      line += "\t" + k + ": " + masked(value);
    }
    line += "\t";
    // A body that differs from its file falls through to the branches below and is recorded
    // itself, so the mismatch shows up in the line.
    if (!static_name.empty() && r.body == from_file) {
      line += "= static/" + static_name;
    } else if (texty(r.header("Content-Type")) && valid_utf8(r.body) && r.body.find('\0') == std::string::npos) {
      // Masking comes before escaping, since the masks look for the text as it was sent. A zero
      // byte is valid UTF-8, which is why the condition looks for it separately.
      line += one_line(masked(r.body));
    } else {
      // Nothing is masked here apart from the zip times, so a binary body has to be free of other
      // values that change between runs.
      line += "bytes " + std::to_string(r.body.size()) + " sha256 " + sha256_hex(without_zip_times(r.body));
    }
    lines.push_back(line);
  }

  // The refusals every POST route has: no JSON object for a body (a JSON
  // route) and a body announced one byte over the route's bound.
  void refusals(const std::string& label, const Visitor& v, const std::string& target, size_t bound) {
    // Three ways to be no JSON object: text that breaks off, valid JSON of another type, and a
    // byte that UTF-8 does not use. Nothing is sent for the fourth request but its head.
    record(label + " broken json", send(v, "POST", target, "{"));
    record(label + " json array", send(v, "POST", target, "[1]"));
    record(label + " not utf-8", send(v, "POST", target, "{\"a\": \"\xff\"}"));
    record(label + " too large", announce(v, target, bound + 1));
  }

  std::string g(int64_t id, const std::string& what) { return "/api/g/" + std::to_string(id) + "/" + what; }
  // Reads the highest id straight from the database, so it names the row the last request made
  // only if it is called before another row is added. MAX gives one row even for an empty table.
  // The table name goes into the SQL as it is, so it has to be a fixed name.
  int64_t last_id(const std::string& table) {
    Db db = srv.db();
    SQLite::Statement q(db, "SELECT MAX(id) FROM " + table);
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  // Declared before the server that takes it. It is not moved during the walk, so all requests
  // happen at the same moment.
  std::shared_ptr<FixedClock> clock =
      std::make_shared<FixedClock>(LocalTime{2026, 12, 16, 11, 45, 7, 250000});  // a Wednesday
  // The seed fixes the sequence, but which number a draw gets still depends on what was taken
  // before it.
  TestServer srv{TestEnv{clock, std::make_shared<SeededRandom>(35)}};
  Visitor local{"127.0.0.1", "00000000000000a0", {}};  // an administrator by its address
  Visitor owner{"127.0.0.2", "00000000000000b0", {}};
  // The mate and the third visitor share an address and differ only in their cookie, so replies
  // that went by address alone would mix them up.
  Visitor mate{"127.0.0.3", "00000000000000b1", {}};
  Visitor third{"127.0.0.3", "00000000000000b2", {}};
  Visitor stranger{"127.0.0.4", "00000000000000c0", {}};
  Visitor remote{"127.0.0.5", "00000000000000d0", {}};  // an administrator by the PIN
  std::vector<std::string> lines;
};

TEST_F(RouteReplies, MatchTheRecordedReplies) {
  // The client's files, the templates, and addresses that name nothing.
  const std::pair<const char*, const char*> files[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/ABCD23", "index.html"},
      {"/j/ABCD23", "index.html"},
      {"/favicon.ico", "favicon.ico"},
      {"/favicon-32.png", "favicon-32.png"},
      {"/apple-touch-icon.png", "apple-touch-icon.png"},
      {"/manual.txt", "manual.txt"},
      {"/app/main.js", "app/main.js"},
      {"/app/style.css", "app/style.css"},
  };
  // Four of the addresses, /ABCD23 and /j/ABCD23 among them, are held against the same index.html.
  for (const auto& [target, name] : files) record(std::string("GET ") + target, send(owner, "GET", target, ""), name);
  // No file name is passed, so these replies are recorded themselves. %2F is an encoded slash:
  // that address would lead out of the app folder if it were decoded and followed.
  for (const char* target : {"/app/nothing.js", "/app/..%2Fmanual.txt", "/template.xlsx", "/template.csv",
                             "/template.tsv", "/nothing", "/j/", "/api/nothing", "/api/g/1/add"})
    record(std::string("GET ") + target, send(owner, "GET", target, ""));

  // Before the first-run setup.
  record("GET /api/me before setup", send(owner, "GET", "/api/me", ""));
  record("GET /api/instance", send(owner, "GET", "/api/instance", ""));
  record("POST /api/group before setup", send(owner, "POST", "/api/group", "{\"name\": \"점심\"}"));
  // Sent while no setup has been done, so the recorded answer is about who is asking and not about
  // a setup already finished.
  record("POST /api/setup from the LAN", send(owner, "POST", "/api/setup", "{\"title\": \"가로채기\"}"));
  // The bad bodies go first, so the request after them is the first complete one the setup route
  // gets from an allowed address.
  refusals("POST /api/setup", local, "/api/setup", JSON_BODY_MAX);
  record("POST /api/setup",
         send(local, "POST", "/api/setup",
              "{\"title\": \"우리 점심\", \"pin\": \"2468\", \"open_create\": true, \"admin_ips\": \"\"}"));
  record("POST /api/setup again", send(local, "POST", "/api/setup", "{\"title\": \"다시\"}"));

  // The administrator's session: a miss, a login, the session's own routes.
  refusals("POST /api/admin/login", remote, "/api/admin/login", JSON_BODY_MAX);
  record("POST /api/admin/login wrong", send(remote, "POST", "/api/admin/login", "{\"pin\": \"1357\"}"));
  HttpResponse login = send(remote, "POST", "/api/admin/login", "{\"pin\": \"2468\"}");
  record("POST /api/admin/login", login);
  // The value starts behind the seven characters of "lw_adm=". In "lw_adm=3fa9; Path=/" the
  // semicolon is at 11, so 11 - 7 = 4 characters are taken. Without a semicolon the count becomes
  // huge and substr stops at the end of the text.
  for (const auto& [k, v] : login.headers)
    if (ascii_lower(k) == "set-cookie" && v.starts_with("lw_adm=")) remote.adm = v.substr(7, v.find(';') - 7);
  // The later requests of this visitor mean something only with a token, so the walk stops here
  // without one.
  ASSERT_FALSE(remote.adm.empty());
  record("GET /api/me administrator", send(remote, "GET", "/api/me", ""));

  // Administration from a visitor without the right, and with it.
  const std::pair<const char*, const char*> admin_posts[] = {
      {"/api/admin/settings", "{\"title\": \"몰래\"}"},
      {"/api/admin/delgroup", "{\"group_id\": 1}"},
      {"/api/admin/restore_group", "{\"name\": \"x.db\", \"group_id\": 1}"},
      {"/api/admin/logout_all", "{}"},
      {"/api/admin/restore?name=x.db", ""},
  };
  for (const auto& [target, body] : admin_posts) {
    record(std::string("POST ") + target + " stranger", send(stranger, "POST", target, body));
    // The restore route takes a database and not JSON, so the JSON refusals do not fit it; its own
    // are recorded near the end.
    if (std::string_view(target).starts_with("/api/admin/restore?")) continue;
    refusals(std::string("POST ") + target, remote, target, JSON_BODY_MAX);
  }
  for (const char* target : {"/api/admin", "/api/admin/backups", "/api/admin/stats", "/api/admin/backup"})
    record(std::string("GET ") + target + " stranger", send(stranger, "GET", target, ""));
  // The title holds quotation marks and the address a name outside ASCII, so later replies show
  // how both are written back.
  record("POST /api/admin/settings",
         send(remote, "POST", "/api/admin/settings",
              "{\"title\": \"점심 \\\"어디\\\"\", \"public_url\": \"http://점심.example\"}"));
  // The last part of the address is above 255, so it is no IPv4 address.
  record("POST /api/admin/settings bad", send(local, "POST", "/api/admin/settings", "{\"admin_ips\": \"10.1.1.300\"}"));
  record("GET /api/admin", send(local, "GET", "/api/admin", ""));

  // Visitors' own choices.
  refusals("POST /api/view", owner, "/api/view", JSON_BODY_MAX);
  record("POST /api/view", send(owner, "POST", "/api/view", "{\"view\": \"roulette\"}"));
  record("POST /api/view bad", send(owner, "POST", "/api/view", "{\"view\": \"dice\"}"));
  record("POST /api/view empty", send(owner, "POST", "/api/view", ""));

  // Groups: made, joined.
  refusals("POST /api/group", owner, "/api/group", JSON_BODY_MAX);
  record("POST /api/group", send(owner, "POST", "/api/group", "{\"name\": \" 점심팟 \", \"nick\": \"철수\"}"));
  // Read before the second group is made, which would have the higher id.
  const int64_t gid = last_id("groups");
  record("POST /api/group nameless", send(owner, "POST", "/api/group", "{\"name\": \" \"}"));
  record("POST /api/group second", send(local, "POST", "/api/group", "{\"name\": \"둘째\", \"nick\": \"관리\"}"));
  const int64_t second = last_id("groups");
  const std::string code = group_code(srv, gid);
  refusals("POST /api/join", mate, "/api/join", JSON_BODY_MAX);
  record("POST /api/join wrong", send(mate, "POST", "/api/join", "{\"code\": \"EEEEEE\"}"));
  // The code is sent in lower case with a space before it, to record how loosely it may be typed.
  // Character 15 of the id is its last, so the two nicknames end in 1 and 2.
  for (const Visitor* v : {&mate, &third})
    record("POST /api/join " + v->uid,
           send(*v, "POST", "/api/join",
                "{\"code\": \" " + ascii_lower(code) + "\", \"nick\": \"영희" + v->uid.substr(15) + "\"}"));

  // Every group action: its refusals first (a stranger, a member without the
  // edit right where it asks for one, the bad bodies), then its work.
  const std::pair<const char*, size_t> actions[] = {
      {"add", JSON_BODY_MAX},
      {"edit", JSON_BODY_MAX},
      {"del", JSON_BODY_MAX},
      {"undo_import", JSON_BODY_MAX},
      {"upload?name=list.csv", UPLOAD_BODY_MAX},
      {"paste", UPLOAD_BODY_MAX},
      {"import", CODE_BODY_MAX},
      {"settings", JSON_BODY_MAX},
      {"leave", JSON_BODY_MAX},
      {"nick", JSON_BODY_MAX},
      {"remove_member", JSON_BODY_MAX},
      {"hand_over", JSON_BODY_MAX},
      {"spin", JSON_BODY_MAX},
      {"vote", JSON_BODY_MAX},
      {"confirm", JSON_BODY_MAX},
      {"rename", JSON_BODY_MAX},
      {"attend", JSON_BODY_MAX},
      {"closed", JSON_BODY_MAX},
      {"rules", JSON_BODY_MAX},
      {"no_such_action", JSON_BODY_MAX},
  };
  // Comes before the table so that the mate is a member without the edit right there. The settings
  // request after the loop turns member_edit on for the work that follows.
  record("POST settings member_edit off", send(owner, "POST", g(gid, "settings"), "{\"include_new\": true}"));
  for (const auto& [action, bound] : actions) {
    const std::string label = std::string("POST action ") + action;
    record(label + " stranger", send(stranger, "POST", g(gid, action), "{}"));
    // Two reasons to refuse at once, so the line records which of them the server answers with.
    record(label + " stranger too large", announce(stranger, g(gid, action), bound + 1));
    record(label + " member", send(mate, "POST", g(gid, action), "{}"));
    // For this action an empty object is a complete request: the mate has really left and must
    // join again, or the rows after it would record a stranger.
    if (std::string_view(action) == "leave")
      record("POST /api/join after leaving", send(mate, "POST", "/api/join", "{\"code\": \"" + code + "\"}"));
    record(label + " no group", send(owner, "POST", g(999, action), "{}"));
    record(label + " bad id", send(owner, "POST", "/api/g/abc/" + std::string(action), "{}"));
    refusals(label, owner, g(gid, action), bound);
    // Over a JSON route's bound but within this one's: taken, and then
    // missing its bytes.
    if (bound > JSON_BODY_MAX) record(label + " short", announce(owner, g(gid, action), JSON_BODY_MAX + 1));
  }
  record("POST settings", send(owner, "POST", g(gid, "settings"),
                               "{\"name\": \"점심팟 2\", \"include_new\": true, \"member_edit\": true, "
                               "\"resp_threshold\": 2}"));

  // The list.
  record("POST add", send(owner, "POST", g(gid, "add"),
                          "{\"name\": \"김밥천국\", \"kind\": \"meal\", \"category\": \"분식\", \"memo\": \"참치\"}"));
  // Kept now, while it is the newest row; the edit, the closed days and their later effects all
  // refer to this restaurant.
  const int64_t kimbap = last_id("restaurants");
  record("POST add dessert",
         send(mate, "POST", g(gid, "add"), "{\"name\": \"스타벅스\", \"kind\": \"dessert\", \"category\": \"카페\"}"));
  record("POST add blank", send(owner, "POST", g(gid, "add"), "{\"name\": \"  \"}"));
  record("POST edit",
         send(owner, "POST", g(gid, "edit"),
              "{\"id\": " + std::to_string(kimbap) + ", \"name\": \" 참치김밥 \", \"category\": \"분식\"}"));
  record("POST edit none", send(owner, "POST", g(gid, "edit"), "{\"id\": 999, \"name\": \"x\"}"));
  record("POST paste", send(mate, "POST", g(gid, "paste"), "{\"text\": \"국밥집\\n냉면집\\t한식\\n\"}"));
  // The doubled backslash leaves a JSON escape in the request. A real line end inside a JSON
  // string would make the body invalid.
  const std::string table = "가게,종류,메뉴\\n하노이,아시안,쌀국수\\n스시로,일식,연어\\n";
  record("POST paste preview",
         send(owner, "POST", g(gid, "paste"), "{\"text\": \"" + table + "\", \"preview\": true}"));
  // The reply is kept because its ids are what undo_import takes back next.
  HttpResponse pasted = send(owner, "POST", g(gid, "paste"),
                             "{\"text\": \"" + table + "\", \"columns\": \"0,-1,1,2\", \"skip_first\": true}");
  record("POST paste second", pasted);
  // Held in a variable of its own because `ids` points into it.
  const Json pasted_reply = pasted.json();
  const Json* ids = pasted_reply.get("ids");
  ASSERT_TRUE(ids) << pasted.body;
  record("POST undo_import", send(owner, "POST", g(gid, "undo_import"), "{\"ids\": " + to_json(*ids) + "}"));
  // An upload's body is the file itself, so unlike the pasted text it holds real line ends and no
  // JSON.
  record("POST upload", send(owner, "POST", g(gid, "upload?name=list.csv"), "이름,종류\n백반집,식사\n빵집,디저트\n"));
  record("POST upload preview",
         send(owner, "POST", g(gid, "upload?name=list.tsv&preview=1"), "가게\t종류\n국수집\t한식\n"));
  record("POST upload columns",
         send(owner, "POST", g(gid, "upload?name=list.tsv&columns=0,-1,1&skip_first=1"), "가게\t종류\n국수집\t한식\n"));
  record("POST upload bad name", send(owner, "POST", g(gid, "upload?name=list.exe"), "a"));
  // The length is given because the text ends in a zero byte, which a plain C string would drop.
  record("POST upload not text", send(owner, "POST", g(gid, "upload?name=list.csv"), std::string("\xff\xfe\0", 3)));
  // Deletes whatever was added last, which leaves the restaurant kept above for the steps that
  // still need it.
  record("POST del", send(owner, "POST", g(gid, "del"), "{\"id\": " + std::to_string(last_id("restaurants")) + "}"));
  HttpResponse exported = send(owner, "GET", g(gid, "export"), "");
  record("GET export", exported);
  // The exported code is carried into the second group's import, so that line depends on the list
  // as it stands here.
  const Json exported_reply = exported.json();
  const Json* list_code = exported_reply.get("code");
  ASSERT_TRUE(list_code) << exported.body;
  record("POST import", send(local, "POST", g(second, "import"), "{\"code\": " + to_json(*list_code) + "}"));
  record("POST import bad", send(owner, "POST", g(gid, "import"), "{\"code\": \"LW1-nothing\"}"));

  // Members.
  record("POST nick", send(mate, "POST", g(gid, "nick"), "{\"nick\": \" 민수 \"}"));
  record("POST attend", send(mate, "POST", g(gid, "attend"), "{\"going\": true}"));
  // The days are out of order and 3 comes twice, so the recording shows what the server makes of
  // such a list.
  record("POST closed",
         send(owner, "POST", g(gid, "closed"), "{\"id\": " + std::to_string(kimbap) + ", \"days\": [7, 3, 3]}"));
  // Sent while member_edit is on, so it records whether that right is enough to change the rules.
  record("POST rules member", send(mate, "POST", g(gid, "rules"), "{\"recent_days\": 3}"));
  record("POST rules", send(owner, "POST", g(gid, "rules"),
                            "{\"recent_days\": 3, \"lunch_at\": \"11:50\", \"confirm_min_likes\": 1}"));

  // The draw.
  record("POST spin", send(owner, "POST", g(gid, "spin"), "{\"kind\": \"meal\"}"));
  // Read before the dessert draw, whose id would be the higher one; the votes and the confirmation
  // below belong to this draw.
  const int64_t spin = last_id("spins");
  record("POST spin dessert", send(mate, "POST", g(gid, "spin"), "{\"kind\": \"dessert\", \"category\": \"카페\"}"));
  record("POST vote", send(mate, "POST", g(gid, "vote"), "{\"spin_id\": " + std::to_string(spin) + ", \"vote\": 1}"));
  // Sent for a draw that is open, with a value beside the 1 and -1 used elsewhere, so only the
  // vote itself is at issue.
  record("POST vote bad",
         send(mate, "POST", g(gid, "vote"), "{\"spin_id\": " + std::to_string(spin) + ", \"vote\": 2}"));
  // The rules above ask for one like, and the mate's vote has just given it.
  record("POST confirm", send(owner, "POST", g(gid, "confirm"), "{\"spin_id\": " + std::to_string(spin) + "}"));
  {
    // A visit dated the day before the fixed clock, written straight into the database. It is then
    // the newest row of its table, which the rename below relies on. The braces close the
    // connection before the next request.
    Db db = srv.db();
    add_visit(db, gid, "2026-12-15", "안 가본 데 가기", "meal", int64_t{0});
  }
  record("POST rename", send(owner, "POST", g(gid, "rename"),
                             "{\"visit_id\": " + std::to_string(last_id("visits")) + ", \"name\": \"김밥집\"}"));
  record("GET state", send(owner, "GET", g(gid, "state?kind=meal"), ""));
  record("GET state stranger", send(stranger, "GET", g(gid, "state"), ""));

  // Handing the group over and leaving it.
  record("POST remove_member",
         send(owner, "POST", g(gid, "remove_member"), "{\"member\": \"" + member_key(gid, third.uid) + "\"}"));
  // The same request again, now for someone who is no longer a member.
  record("POST remove_member again",
         send(owner, "POST", g(gid, "remove_member"), "{\"member\": \"" + member_key(gid, third.uid) + "\"}"));
  // Tried by the mate before the owner does it, while the mate has no group to hand over.
  record("POST hand_over member",
         send(mate, "POST", g(gid, "hand_over"), "{\"member\": \"" + member_key(gid, owner.uid) + "\"}"));
  record("POST hand_over",
         send(owner, "POST", g(gid, "hand_over"), "{\"member\": \"" + member_key(gid, mate.uid) + "\"}"));
  record("POST join third again", send(third, "POST", "/api/join", "{\"code\": \"" + code + "\"}"));
  // The third visitor leaves and not the mate, who was just handed the group and reads its exports
  // below.
  record("POST leave", send(third, "POST", g(gid, "leave"), "{}"));

  // What a group shows and gives out.
  for (const char* what :
       {"state", "export", "history.xlsx", "history.csv", "list.xlsx", "list.csv", "stats", "stats?kind=dessert"}) {
    // Read after the work above, so the tables and statistics have rows to show. The workbooks are
    // recorded by size and hash.
    record(std::string("GET ") + what, send(mate, "GET", g(gid, what), ""));
    record(std::string("GET ") + what + " stranger", send(stranger, "GET", g(gid, what), ""));
  }
  record("GET /api/me", send(mate, "GET", "/api/me", ""));

  // A page of another site, and a name that is not this server's.
  record("POST /api/view other site", send(owner, "POST", "/api/view", "{\"view\": \"slot\"}",
                                           {"Origin: http://evil.example", "Sec-Fetch-Site: cross-site"}));
  // The same host on another port: the same site to a browser, but another origin.
  record("GET list.csv other page",
         send(mate, "GET", g(gid, "list.csv"), "", {"Origin: http://127.0.0.1:9", "Sec-Fetch-Site: same-site"}));
  // Built by hand because send() writes the server's own Host. Address and cookie are the
  // administrator's, so the foreign name is the one thing wrong.
  record("GET /api/admin other host",
         raw_exchange(srv.port(),
                      request_bytes("GET", "/api/admin", "", {"Host: evil.example", "Cookie: " + local.cookie()}),
                      local.ip));

  // Administration: statistics, copies, deleting a group and bringing it
  // back, restoring the whole file.
  record("GET /api/admin/stats", send(local, "GET", "/api/admin/stats", ""));
  record("POST /api/admin/delgroup bad", send(local, "POST", "/api/admin/delgroup", "{\"group_id\": \"둘\"}"));
  record("POST /api/admin/delgroup",
         send(local, "POST", "/api/admin/delgroup", "{\"group_id\": " + std::to_string(second) + "}"));
  // The list recorded next has to hold the deletion's copy whatever the timing, so the walk waits
  // for it.
  srv.wait_for_copies();
  HttpResponse listed = send(local, "GET", "/api/admin/backups", "");
  record("GET /api/admin/backups", listed);
  std::string before_delete;
  // Held in a variable because the pointers below lead into it. The loop keeps the last name that
  // mentions delgroup.
  const Json list = listed.json();
  if (const Json* b = list.get("backups"); b && b->is_array())
    for (const Json& e : b->as_array())
      if (const Json* n = e.get("name"); n && n->is_string() && n->as_string().find("delgroup") != std::string::npos)
        before_delete = n->as_string();
  ASSERT_FALSE(before_delete.empty()) << listed.body;
  record("POST /api/admin/restore_group",
         send(local, "POST", "/api/admin/restore_group",
              "{\"name\": \"" + before_delete + "\", \"group_id\": " + std::to_string(second) + "}"));
  // Repeated now that the group is back, to record the refusal for a living group.
  record("POST /api/admin/restore_group again",
         send(local, "POST", "/api/admin/restore_group",
              "{\"name\": \"" + before_delete + "\", \"group_id\": " + std::to_string(second) + "}"));
  HttpResponse copy = send(local, "GET", "/api/admin/backup", "");
  // The reply is rebuilt with an empty body, so the headers are recorded without the database's
  // bytes. The body itself is kept for the upload further down.
  record("GET /api/admin/backup headers", HttpResponse{copy.status, copy.status_line, copy.headers, "", false});
  ASSERT_EQ(copy.status, 200);

  // A real database from a visitor without the right, so the file gives no reason of its own to
  // refuse it.
  record("POST /api/admin/restore stranger", send(stranger, "POST", "/api/admin/restore", copy.body));
  record("POST /api/admin/restore stranger too large", announce(stranger, "/api/admin/restore", RESTORE_BODY_MAX + 1));
  record("POST /api/admin/restore too large", announce(local, "/api/admin/restore", RESTORE_BODY_MAX + 1));
  // Announces more than an upload may hold, to a route with its own bound, and then sends nothing.
  record("POST /api/admin/restore short", announce(local, "/api/admin/restore", UPLOAD_BODY_MAX + 1));
  record("POST /api/admin/restore empty", send(local, "POST", "/api/admin/restore", ""));
  record("POST /api/admin/restore not a database", send(local, "POST", "/api/admin/restore", "{\"a\": 1}"));
  record("POST /api/admin/restore no such copy", send(local, "POST", "/api/admin/restore?name=x.db", ""));
  // Goes back to the moment before the second group's deletion. The upload after it puts in the
  // later copy downloaded above, so the two state replies are read from different databases.
  record("POST /api/admin/restore named", send(local, "POST", "/api/admin/restore?name=" + before_delete, ""));
  record("GET state after the named restore", send(mate, "GET", g(gid, "state"), ""));
  record("POST /api/admin/restore", send(local, "POST", "/api/admin/restore", copy.body));
  record("GET state after the restore", send(mate, "GET", g(gid, "state"), ""));

  // The end of the administrator's sessions.
  record("POST /api/admin/logout", send(remote, "POST", "/api/admin/logout", "{}"));
  // The visitor still sends its old token, so the reply shows whether the server itself has
  // dropped the session.
  record("GET /api/me logged out", send(remote, "GET", "/api/me", ""));
  record("POST /api/admin/logout_all", send(local, "POST", "/api/admin/logout_all", "{}"));
  record("POST /api/nothing", send(owner, "POST", "/api/nothing", "{}"));
  // An unknown route with a broken body: the line records which of the two is answered.
  record("POST /api/nothing broken", send(owner, "POST", "/api/nothing", "{"));

  // Reached only when no ASSERT above has ended the test, so a walk that stopped halfway is
  // neither compared nor written as the new recording.
  matches_recording(lines, FIXTURE, "LW_RECORD_ROUTE_REPLIES");
}

}  // namespace
}  // namespace lw::test
