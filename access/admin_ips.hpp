#pragma once
// The administrator addresses: the stored list, a typed-in list, and the
// installing PC's own loopback address.
#include <string>
#include <string_view>
#include <vector>

#include "store/settings.hpp"

namespace lw {

// The addresses that count as administrators when nothing else is stored.
inline const std::vector<std::string>& default_admin_ips() {
  static const std::vector<std::string> ips{"127.0.0.1", "::1"};
  return ips;
}

// The stored "admin_ips" list. A missing value, or one that is not a JSON
// array of texts, gives the two loopback addresses, so a damaged setting
// never locks the installing PC out.
std::vector<std::string> parse_admin_ips(std::string_view stored);
std::vector<std::string> stored_admin_ips(const Settings& s);

// Splits a typed-in address list at every run of commas and white space and
// checks each piece: 2 to 45 characters from 0-9, a-f, A-F, ":" and ".".
// bad receives the first piece that fails, or "" when all pass; duplicates
// stay; the loopback addresses are not added here.
std::vector<std::string> split_admin_ips(std::string_view text, std::string* bad);

// The loopback test of the setup: the client is the installing PC itself.
inline bool is_loopback_ip(std::string_view ip) { return ip == "127.0.0.1" || ip == "::1"; }

}  // namespace lw
