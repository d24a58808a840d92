/*
 * Splits a query string at "&" and "=" and only then decodes each name and value, so an escaped
 * %26 or %3D stays part of the text. Lookups scan the pairs in arrival order, which makes the
 * first match win.
 */
#include "http/query.hpp"

#include "base/text.hpp"

namespace lw {

namespace {
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// A malformed escape such as "%4" or "%zz" is kept as it stands. UTF-8 is checked once all bytes
// are gathered, because one character may span several escapes.
std::string percent_decode(std::string_view s, bool plus_blank) {
  std::string bytes;
  bytes.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+' && plus_blank) {
      bytes += ' ';
    } else if (c == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, "A".
      bytes += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Invalid UTF-8 sequences become U+FFFD.
  return valid_utf8(bytes) ? bytes : decode_utf8_lossy(bytes);
}

Query::Query(std::string_view qs) {
  size_t start = 0;
  while (start <= qs.size()) {
    size_t amp = qs.find('&', start);
    std::string_view pair = qs.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      std::string value = percent_decode(pair.substr(eq + 1), true);
      // As empty values are never stored, "a=&a=2" makes get("a") return "2", and has() is false
      // for "a=" alone.
      if (!value.empty()) pairs_.emplace_back(percent_decode(pair.substr(0, eq), true), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
}

std::string Query::get(std::string_view name, std::string_view def) const {
  for (const auto& [k, v] : pairs_)
    if (k == name) return v;
  return std::string(def);
}

bool Query::has(std::string_view name) const {
  for (const auto& p : pairs_)
    if (p.first == name) return true;
  return false;
}

}  // namespace lw
