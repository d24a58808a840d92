#include "host/lan.hpp"

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

namespace lw {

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
  std::vector<std::string> found;
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    for (const auto& entry : resolver.resolve(asio::ip::tcp::v4(), asio::ip::host_name(), ""))
      found.push_back(entry.endpoint().address().to_string());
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
