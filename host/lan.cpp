#include "host/lan.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace lw {

namespace {

// "a.b.c.d" of an address in network byte order.
std::string ipv4_text(const in_addr& a) {
  unsigned char b[4];
  std::memcpy(b, &a, 4);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buf;
}

// An address of the private range that no office network uses (10.255.255.255):
// no packet is ever sent to it, it only makes the system choose the outgoing
// interface, the one a colleague's packets most likely arrive on.
in_addr far_address() {
  const unsigned char b[4] = {10, 255, 255, 255};
  in_addr a;
  std::memcpy(&a, b, 4);
  return a;
}

#ifdef _WIN32

// Every IPv4 address of an adapter that is up, and which of them belongs to
// the interface the system would send to far_address() through.
void system_addresses(std::vector<std::string>& found, std::string& primary) {
  DWORD best = 0;
  bool have_best = GetBestInterface(far_address().s_addr, &best) == NO_ERROR;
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
      std::string text = ipv4_text(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
      if (have_best && ad->IfIndex == best && primary.empty()) primary = text;
      found.push_back(std::move(text));
    }
  }
}

#else

// What the host name resolves to (IPv4), and the address of the interface
// the system would send to far_address() through.
void system_addresses(std::vector<std::string>& found, std::string& primary) {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0]) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) == 0) {
      for (addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET) found.push_back(ipv4_text(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr));
      ::freeaddrinfo(list);
    }
  }

  // Connecting a UDP socket sends nothing; it only picks the outgoing interface.
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  sockaddr_in far{};
  far.sin_family = AF_INET;
  far.sin_port = htons(1);
  far.sin_addr = far_address();
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&far), sizeof far) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET &&
      local.sin_addr.s_addr != htonl(INADDR_ANY))
    primary = ipv4_text(local.sin_addr);
  ::close(s);
}

#endif

}  // namespace

std::vector<std::string> order_lan_ips(const std::string& primary, std::vector<std::string> collected) {
  auto loopback = [](const std::string& a) { return a.rfind("127.", 0) == 0; };
  std::set<std::string> others(collected.begin(), collected.end());  // plain text order
  std::vector<std::string> out;
  if (!primary.empty() && !loopback(primary)) out.push_back(primary);
  for (const std::string& a : others)
    if (!loopback(a) && a != primary) out.push_back(a);
  return out;
}

std::vector<std::string> lan_ips() {
  // Either lookup may fail; the list is then shorter.
  std::vector<std::string> found;
  std::string primary;
  system_addresses(found, primary);
  return order_lan_ips(primary, std::move(found));
}

std::vector<std::string> recent_lan_ips() {
  using Clock = std::chrono::steady_clock;
  static std::mutex m;
  static std::vector<std::string> last;
  static Clock::time_point found_at;
  static bool found = false, refreshing = false;
  {
    std::lock_guard<std::mutex> lock(m);
    if (found && (refreshing || Clock::now() - found_at < std::chrono::seconds(30))) return last;
    refreshing = true;
  }
  std::vector<std::string> fresh = lan_ips();
  std::lock_guard<std::mutex> lock(m);
  last = fresh;
  found_at = Clock::now();
  found = true;
  refreshing = false;
  return fresh;
}

}  // namespace lw
