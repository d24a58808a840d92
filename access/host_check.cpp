// Whether a Host header names this server (see host_check.hpp).
#include "access/host_check.hpp"

#include <cctype>

#include "base/os.hpp"
#include "base/text.hpp"

namespace lw {

namespace {

bool is_ipv4_loopback(std::string_view h) {
  // Four decimal parts of at most three digits, the first 127.
  int parts = 0;
  size_t i = 0;
  // Running up to and including the size lets a trailing dot yield an empty last part, so
  // "127.0.0.1." is refused, as is an empty host.
  while (i <= h.size()) {
    size_t j = h.find('.', i);
    if (j == std::string_view::npos) j = h.size();
    std::string_view part = h.substr(i, j - i);
    // At most three digits also keeps n at 999 or less, so the sum below cannot overflow.
    if (part.empty() || part.size() > 3) return false;
    int n = 0;
    for (char ch : part) {
      if (ch < '0' || ch > '9') return false;
      n = n * 10 + (ch - '0');
    }
    if (n > 255 || (parts == 0 && n != 127)) return false;
    ++parts;
    i = j + 1;
  }
  // Short forms fail here: "127.1" has only two parts.
  return parts == 4;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  std::string h = ascii_lower(host);
  if (h == "localhost" || ends_with(h, ".localhost")) return true;
  if (h == "::1" || h == "0:0:0:0:0:0:0:1") return true;
  return is_ipv4_loopback(h);
}

std::string url_host(std::string_view url) {
  std::string_view s = url;
  if (size_t sep = s.find("://"); sep != std::string_view::npos) s.remove_prefix(sep + 3);
  s = s.substr(0, s.find_first_of("/?#"));
  if (size_t at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);
  auto hp = split_host(s);
  return hp ? hp->host : std::string();
}

std::vector<std::string> own_host_names(std::string_view host_name, const std::vector<std::string>& lan_ips,
                                        std::string_view public_url) {
  std::vector<std::string> names;
  auto add = [&](std::string n) {
    if (!n.empty() && n.back() == '.') n.pop_back();
    if (!n.empty()) names.push_back(ascii_lower(n));
  };
  add(std::string(host_name));
  // "PC1.corp.lan" gives "pc1.corp.lan", "pc1" and "pc1.local". An empty host name must skip this
  // step, or a bare ".local" would enter the list. A name without dots is listed twice, which does
  // not matter to a search for a match.
  std::string_view first = host_name.substr(0, host_name.find('.'));
  if (!first.empty()) {
    add(std::string(first));
    add(std::string(first) + ".local");
  }
  for (const std::string& ip : lan_ips) add(ip);
  add(url_host(public_url));
  return names;
}

bool host_names_server(const HostPort& host, const std::vector<std::string>& names) {
  if (is_loopback_host(host.host)) return true;
  // An exact comparison against lower-case names: host.host must already be lower case to match
  // here, while the loopback test above lowers it itself.
  for (const std::string& n : names)
    if (n == host.host) return true;
  return false;
}

std::string machine_host_name() { return os::host_name(); }

}  // namespace lw
