// The administrator addresses (see admin_ips.hpp).
#include "access/admin_ips.hpp"

#include "base/json.hpp"
#include "base/text.hpp"

namespace lw {

namespace {

bool address_char(char32_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == ':' || ch == '.';
}

}  // namespace

std::vector<std::string> parse_admin_ips(std::string_view stored) {
  // The text came from the file, which anybody may have edited: check it is
  // UTF-8 before the reader sees it.
  if (stored.empty() || !valid_utf8(stored)) return default_admin_ips();
  Json v;
  try {
    v = parse_json(stored);
  } catch (const JsonSyntaxError&) {
    return default_admin_ips();
  }
  if (!v.is_array()) return default_admin_ips();
  std::vector<std::string> ips;
  for (const Json& e : v.as_array()) {
    if (!e.is_string() || e.has_lone_surrogate()) return default_admin_ips();
    ips.push_back(e.as_string());
  }
  return ips;
}

std::vector<std::string> stored_admin_ips(const Settings& s) {
  // An absent key reads as "", which parse_admin_ips turns into the default.
  return parse_admin_ips(s.get("admin_ips"));
}

std::vector<std::string> split_admin_ips(std::string_view text, std::string* bad) {
  std::vector<std::string> pieces;
  std::u32string cur;
  auto flush = [&] {
    if (!cur.empty()) pieces.push_back(to_utf8(cur));
    cur.clear();
  };
  for (char32_t ch : to_u32(text)) {
    if (ch == U',' || is_space(ch))
      flush();
    else
      cur.push_back(ch);
  }
  flush();

  for (const std::string& p : pieces) {
    std::u32string cps = to_u32(p);
    bool ok = cps.size() >= 2 && cps.size() <= 45;
    for (char32_t ch : cps) ok = ok && address_char(ch);
    if (!ok) {
      if (bad) *bad = p;
      return pieces;
    }
  }
  if (bad) bad->clear();
  return pieces;
}

}  // namespace lw
