#pragma once
#include <string>
#include <vector>

namespace lw {

// The machine's non-loopback IPv4 addresses, the outgoing interface's first,
// the rest in text order. Never fails; may be empty.
std::vector<std::string> lan_ips();

// lan_ips as found at most half a minute ago. The addresses are asked for
// on every /api/me, and finding them costs a host-name lookup and a socket;
// they change only when the machine changes networks. A caller that finds
// the list stale refreshes it; callers meanwhile get the previous list.
std::vector<std::string> recent_lan_ips();

// The ordering rule of lan_ips: the primary address (when set and not
// loopback) first, then every other non-loopback address in text order.
std::vector<std::string> order_lan_ips(const std::string& primary, std::vector<std::string> collected);

}  // namespace lw
