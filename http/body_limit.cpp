/*
 * Keeps one total of leased bytes and a tally for each address, both changed under the same mutex.
 * A lease records its bytes only after both checks pass, and release subtracts exactly that
 * record.
 */
#include "http/body_limit.hpp"

#include <mutex>
#include <unordered_map>

#include "http/limits.hpp"

namespace lw {

namespace {

// The bytes held in all, and by each address holding any (so at most
// BODY_BUDGET / JSON_BODY_MAX entries).
std::mutex budget_mutex;
size_t budget_used = 0;
std::unordered_map<uint32_t, size_t> held_by;

}  // namespace

BodyLease::BodyLease(size_t n, uint32_t peer) {
  if (n == 0) return;
  std::lock_guard<std::mutex> lock(budget_mutex);
  // Subtracting from the budget, which budget_used never exceeds, cannot wrap, while adding a huge
  // n could.
  if (n > BODY_BUDGET - budget_used) return;
  auto it = held_by.find(peer);
  const size_t held = it == held_by.end() ? 0 : it->second;
  // With a 12 MB share, an address holding 10 MB is refused 3 MB more.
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
    release();
    bytes_ = o.bytes_;
    peer_ = o.peer_;
    o.bytes_ = 0;
  }
  return *this;
}

}  // namespace lw
