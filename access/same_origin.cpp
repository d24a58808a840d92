// The same-origin rule for requests that change something (see same_origin.hpp).
#include "access/same_origin.hpp"

#include <cctype>

#include "base/text.hpp"

namespace lw {

namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> read_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int n = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  if (n > 65535) return std::nullopt;
  return n;
}

bool host_char(char ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  return std::isalnum(u) || ch == '-' || ch == '.' || ch == '_' || u >= 0x80;
}

int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

}  // namespace

std::optional<HostPort> split_host(std::string_view authority) {
  authority = trim_blanks(authority);
  HostPort hp;
  std::string_view rest;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    std::string_view inner = authority.substr(1, close - 1);
    for (char ch : inner)
      if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return std::nullopt;
    hp.host = ascii_lower(inner);
    rest = authority.substr(close + 1);
  } else {
    size_t colon = authority.find(':');
    std::string_view name = authority.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);  // "localhost." is "localhost"
    if (name.empty()) return std::nullopt;
    for (char ch : name)
      if (!host_char(ch)) return std::nullopt;
    hp.host = ascii_lower(name);
  }
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    hp.port = read_port(rest.substr(1));
    if (!hp.port) return std::nullopt;
  }
  return hp;
}

bool cross_site(const std::string* origin, const std::string* sec_fetch_site, const std::string* host) {
  // Fetch metadata is the browser's own verdict; "same-site" may still be
  // another port or name of the same site, which the Origin test decides.
  if (sec_fetch_site && ascii_lower(trim_blanks(*sec_fetch_site)) == "cross-site") return true;
  if (!origin) return false;

  std::string o = ascii_lower(trim_blanks(*origin));
  size_t sep = o.find("://");
  if (sep == std::string::npos) return true;  // "null" and anything that is no origin
  std::string scheme = o.substr(0, sep);
  if (scheme != "http" && scheme != "https") return true;
  std::string_view authority = std::string_view(o).substr(sep + 3);
  if (authority.find_first_of("/?#@") != std::string_view::npos) return true;  // an origin has no path
  auto from = split_host(authority);
  if (!from || !host) return true;
  auto to = split_host(*host);
  if (!to) return true;
  // Without a port both sides mean the scheme's default: a page behind a
  // proxy that speaks https to the browser sends "https://name" to "name".
  int def = default_port(scheme);
  return from->host != to->host || from->port.value_or(def) != to->port.value_or(def);
}

bool foreign_page(const std::string* origin, const std::string* sec_fetch_site, const std::string* host) {
  if (sec_fetch_site) {
    std::string site = ascii_lower(trim_blanks(*sec_fetch_site));
    if (site == "cross-site" || site == "same-site") return true;
  }
  return cross_site(origin, nullptr, host);
}

}  // namespace lw
