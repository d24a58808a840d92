#pragma once
// Where the system's own lists of addresses are read; lan.cpp orders them.
#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// An address of the private range that no office network uses
// (10.255.255.255, host order): no packet is ever sent to it, it only makes
// the system choose the outgoing interface, the one a colleague's packets
// most likely arrive on.
inline constexpr uint32_t FAR_ADDRESS = 0x0AFFFFFFu;

// Appends this machine's IPv4 addresses to found (dotted quads, in the
// system's order, repeats and loopback included) and sets primary to the
// address of the interface the system would send to FAR_ADDRESS through,
// when it tells. Either lookup may fail; found is then shorter, primary empty.
void system_addresses(std::vector<std::string>& found, std::string& primary);

}  // namespace lw
