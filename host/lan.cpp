/*
 * Turns the system's raw address lists into one ordered list without repeats, and caches the
 * latest result for 30 seconds behind a mutex.
 */
#include "host/lan.hpp"

#include <chrono>
#include <mutex>
#include <set>

#include "host/lan_system.hpp"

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
    // During a refresh others get the old list, however stale; before the first result each caller
    // does its own lookup.
    if (found && (refreshing || Clock::now() - found_at < std::chrono::seconds(30))) return last;
    refreshing = true;
  }
  // Runs unlocked, so a slow lookup does not hold up callers that can use the old list.
  std::vector<std::string> fresh = lan_ips();
  std::lock_guard<std::mutex> lock(m);
  last = fresh;
  found_at = Clock::now();
  found = true;
  refreshing = false;
  return fresh;
}

}  // namespace lw
