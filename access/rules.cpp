// The plain rules behind administrator access (see rules.hpp).
#include "access/rules.hpp"

#include "base/text.hpp"
#include "http/cookie.hpp"
#include "store/settings.hpp"

namespace lw {

namespace {

bool address_char(char32_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == ':' || ch == '.';
}

constexpr std::string_view ADM_COOKIE = "lw_adm=";
constexpr size_t TOKEN_LEN = 32;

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

std::string session_token_in(std::string_view cookie) {
  // The visitor cookie's rule with a fixed length: an earlier "lw_adm=" with
  // anything but a full token after it is passed over.
  return find_hex_cookie(cookie, ADM_COOKIE, TOKEN_LEN, TOKEN_LEN).value_or("");
}

std::string number_text(const Json& number) { return to_json(number); }

std::optional<std::string> pin_text(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return value->as_string();
  if (value->is_number()) return number_text(*value);
  return std::nullopt;
}

}  // namespace lw
