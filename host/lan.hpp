#pragma once
#include <string>
#include <vector>

namespace lw {

// The machine's non-loopback IPv4 addresses, the outgoing interface's first,
// the rest in text order. Never fails; may be empty.
std::vector<std::string> lan_ips();

// The ordering rule of lan_ips: the primary address (when set and not
// loopback) first, then every other non-loopback address in text order.
std::vector<std::string> order_lan_ips(const std::string& primary, std::vector<std::string> collected);

}  // namespace lw
