// The machine's IPv4 addresses on POSIX systems: what its host name
// resolves to, and the interface the system routes through.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/os.hpp"
#include "host/lan_system.hpp"
#include "host/sockets.hpp"

namespace lw {

// What the host name resolves to (IPv4), and the address of the interface
// the system would send to FAR_ADDRESS through.
void system_addresses(std::vector<std::string>& found, std::string& primary) {
  const std::string name = os::host_name();
  if (!name.empty()) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0) {
      for (addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET)
          found.push_back(address_text(ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr)));
      ::freeaddrinfo(list);
    }
  }

  // Connecting a UDP socket sends nothing; it only picks the outgoing interface.
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  sockaddr_in far{};
  far.sin_family = AF_INET;
  far.sin_port = htons(1);
  far.sin_addr.s_addr = htonl(FAR_ADDRESS);
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&far), sizeof far) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET &&
      local.sin_addr.s_addr != htonl(INADDR_ANY))
    primary = address_text(ntohl(local.sin_addr.s_addr));
  ::close(s);
}

}  // namespace lw
