/*
 * Appends the closing header lines of a reply to the caller's buffer, with the media type deciding
 * whether the page-only ones follow.
 */
#include "http/security_headers.hpp"

namespace lw {

namespace {
// "text/html" with any parameters, in any case.
bool is_html(std::string_view ctype) {
  // Without a semicolon find gives npos and the whole value stays; "Text/HTML ; charset=utf-8"
  // becomes "Text/HTML ", and the loop below drops the blank.
  std::string_view type = ctype.substr(0, ctype.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  constexpr std::string_view HTML = "text/html";
  if (type.size() != HTML.size()) return false;
  for (size_t i = 0; i < HTML.size(); ++i) {
    char c = type[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != HTML[i]) return false;
  }
  return true;
}
}  // namespace

void append_security_headers(std::string& out, std::string_view ctype) {
  out += "X-Content-Type-Options: nosniff\r\n";
  if (!is_html(ctype)) return;
  out += "X-Frame-Options: DENY\r\n";
  out += "Content-Security-Policy: ";
  out += CONTENT_SECURITY_POLICY;
  out += "\r\n";
}

}  // namespace lw
