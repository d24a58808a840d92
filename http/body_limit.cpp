/*
 * Chooses the body bound from the route alone and keeps the accounts of the shared budget. A lease
 * is charged in its constructor and paid back through release(), which the destructor and move
 * assignment both run. budget_used and held_by change together under budget_mutex, so the total
 * stays the sum of the per-address entries.
 */
#include "http/body_limit.hpp"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/limits.hpp"
#include "http/path.hpp"
#include "http/route_match.hpp"

namespace lw {

namespace {

// The bytes held in all, and by each address holding any (so at most
// BODY_BUDGET / JSON_BODY_MAX entries).
std::mutex budget_mutex;
size_t budget_used = 0;
std::unordered_map<uint32_t, size_t> held_by;

}  // namespace

size_t body_limit(std::string_view target) {
  std::vector<std::string> params;
  const std::string path = split_target(target).path;
  if (path == "/api/admin/restore") return RESTORE_BODY_MAX;
  if (!match_route("/api/g/<id>/<action>", path, params)) return JSON_BODY_MAX;
  const std::string& action = params.at(1);
  if (action == "upload" || action == "paste") return UPLOAD_BODY_MAX;
  if (action == "import") return CODE_BODY_MAX;
  return JSON_BODY_MAX;
}

BodyLease::BodyLease(size_t n, uint32_t peer) {
  if (n == 0) return;
  std::lock_guard<std::mutex> lock(budget_mutex);
  // Subtracting keeps a huge n from wrapping; budget_used never exceeds BODY_BUDGET, so neither
  // can the difference.
  if (n > BODY_BUDGET - budget_used) return;
  auto it = held_by.find(peer);
  const size_t held = it == held_by.end() ? 0 : it->second;
  // The share is 12 MB: an address holding 8 MB gets 4 MB more but not 5.
  if (held > 0 && held + n > ADDRESS_BODY_SHARE) return;
  budget_used += n;
  held_by[peer] = held + n;
  bytes_ = n;
  peer_ = peer;
}

void BodyLease::release() noexcept {
  if (!bytes_) return;
  std::lock_guard<std::mutex> lock(budget_mutex);
  budget_used -= bytes_;
  auto it = held_by.find(peer_);
  if ((it->second -= bytes_) == 0) held_by.erase(it);
  bytes_ = 0;
}

BodyLease& BodyLease::operator=(BodyLease&& o) noexcept {
  if (this != &o) {
    // Pays back this lease's own bytes before they are overwritten; otherwise they would stay
    // charged.
    release();
    bytes_ = o.bytes_;
    peer_ = o.peer_;
    o.bytes_ = 0;
  }
  return *this;
}

}  // namespace lw
