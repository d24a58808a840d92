#pragma once
#include <string>
#include <vector>

namespace lw {

// The machine's non-loopback IPv4 addresses, the outgoing interface's first,
// the rest in text order. Never fails; may be empty.
std::vector<std::string> lan_ips();

}  // namespace lw
