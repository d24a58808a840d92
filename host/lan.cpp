#include "host/lan.hpp"

#include <asio.hpp>

#include <algorithm>
#include <set>

namespace lw {

std::vector<std::string> lan_ips() {
  std::set<std::string> found;  // std::set orders as plain text
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    for (const auto& entry : resolver.resolve(asio::ip::tcp::v4(), asio::ip::host_name(), ""))
      found.insert(entry.endpoint().address().to_string());
  } catch (...) {
    // The host-name lookup may fail; the list is then shorter.
  }

  std::string primary;
  try {
    // Connecting a UDP socket sends nothing; it only picks the outgoing interface.
    asio::io_context io;
    asio::ip::udp::socket s(io);
    s.open(asio::ip::udp::v4());
    s.connect(asio::ip::udp::endpoint(asio::ip::make_address_v4("10.255.255.255"), 1));
    primary = s.local_endpoint().address().to_string();
  } catch (...) {
  }

  auto loopback = [](const std::string& a) { return a.rfind("127.", 0) == 0; };
  std::vector<std::string> out;
  if (!primary.empty() && !loopback(primary)) out.push_back(primary);
  for (const std::string& a : found)
    if (!loopback(a) && a != primary) out.push_back(a);
  return out;
}

}  // namespace lw
