// The machine's IPv4 addresses on Windows: its adapters, and the one the
// system routes through.
#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>

#include <vector>

#include "host/lan_system.hpp"
#include "host/sockets.hpp"

namespace lw {

// Every IPv4 address of an adapter that is up, and which of them belongs to
// the interface the system would send to FAR_ADDRESS through.
void system_addresses(std::vector<std::string>& found, std::string& primary) {
  DWORD best = 0;
  bool have_best = GetBestInterface(htonl(FAR_ADDRESS), &best) == NO_ERROR;
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buf;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the size query and the call; a few tries suffice.
  for (int tries = 0; tries < 4 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
    buf.resize(size);
    rc = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  if (rc != NO_ERROR) return;
  for (auto* ad = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); ad; ad = ad->Next) {
    if (ad->OperStatus != IfOperStatusUp) continue;
    for (auto* u = ad->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (!sa || sa->sa_family != AF_INET) continue;
      std::string text = address_text(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
      if (have_best && ad->IfIndex == best && primary.empty()) primary = text;
      found.push_back(std::move(text));
    }
  }
}

}  // namespace lw
