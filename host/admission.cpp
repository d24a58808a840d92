// The admission policy (see admission.hpp).
#include "host/admission.hpp"

#include <cassert>

namespace lw {

// An address with nothing running has no entry in per_address_, so a missing entry means a share
// of zero used.
bool Admission::may_run(uint32_t addr) const {
  if (running_ >= limits_.max_running) return false;
  auto it = per_address_.find(addr);
  return it == per_address_.end() || it->second < limits_.address_share;
}

void Admission::start(Id id, uint32_t addr, Clock::time_point now) {
  ++running_;
  ++per_address_[addr];
  slow_.push_back(id);
  // List iterators survive changes elsewhere in slow_, so the stored one lets head_done unlink
  // this connection without a search.
  running_conns_[id] = Running{addr, std::prev(slow_.end()), now};
}

Admission::Verdict Admission::arrive(Id id, uint32_t addr, Clock::time_point now) {
  // With a slot free, whoever waits is from an address at its share, so a
  // newcomer that may run does not jump a queue it could have joined.
  if (may_run(addr)) {
    start(id, addr, now);
    return Verdict::Run;
  }
  if (waiting_.size() < limits_.max_waiting) {
    waiting_.push_back(Waiting{id, addr});
    return Verdict::Wait;
  }
  return Verdict::Refuse;
}

void Admission::head_done(Id id) {
  auto it = running_conns_.find(id);
  // slow_.end() marks a connection that is not slow, which makes a repeated call harmless.
  if (it == running_conns_.end() || it->second.slow == slow_.end()) return;
  slow_.erase(it->second.slow);
  it->second.slow = slow_.end();
}

void Admission::replying(Id id, Clock::time_point now) {
  auto it = running_conns_.find(id);
  // One already slow keeps its place and its since. New entries go only to the back, so slow_
  // stays ordered by since as long as callers' times never run backwards.
  if (it == running_conns_.end() || it->second.slow != slow_.end()) return;
  slow_.push_back(id);
  it->second.slow = std::prev(slow_.end());
  it->second.since = now;
}

std::vector<Admission::Id> Admission::leave(Id id, Clock::time_point now) {
  auto it = running_conns_.find(id);
  assert(it != running_conns_.end());
  if (it == running_conns_.end()) return {};
  // Must come before the erase below: an id left in slow_ without its Running entry would make
  // to_cut's at() throw.
  head_done(id);
  auto share = per_address_.find(it->second.addr);
  assert(share != per_address_.end() && share->second > 0);
  if (--share->second == 0) per_address_.erase(share);
  running_conns_.erase(it);
  --running_;

  std::vector<Id> start_now;
  // A waiter whose address is at its share is passed over, not waited for. Each start counts at
  // once: with a share of 16 and 15 running, an address's first waiter starts and its second stays
  // queued.
  for (auto w = waiting_.begin(); w != waiting_.end() && running_ < limits_.max_running;) {
    if (may_run(w->addr)) {
      start(w->id, w->addr, now);
      start_now.push_back(w->id);
      w = waiting_.erase(w);
    } else {
      ++w;
    }
  }
  return start_now;
}

size_t Admission::starved_count() const {
  if (running_ < limits_.max_running) return 0;
  size_t starved = 0;
  for (const Waiting& w : waiting_) {
    auto it = per_address_.find(w.addr);
    // may_run would refuse everyone here, since all slots are taken, so only the share is tested.
    if (it == per_address_.end() || it->second < limits_.address_share) ++starved;
  }
  return starved;
}

bool Admission::starved() const { return starved_count() > 0; }

std::vector<Admission::Id> Admission::to_cut(Clock::time_point now) {
  size_t starved = starved_count();
  if (starved == 0) return {};
  size_t cut = 0;  // cut already, their threads about to end
  // Cut connections can stay in slow_ until they leave. Counting them stops repeated calls from
  // cutting too many: with 3 starved and 1 cut, at most 2 more go.
  for (Id id : slow_) cut += running_conns_.at(id).cut ? 1 : 0;
  std::vector<Id> out;
  for (Id id : slow_) {  // oldest first
    Running& r = running_conns_.at(id);
    // Every later entry became slow no earlier, so the first one too young ends the search.
    if (cut >= starved || now - r.since < limits_.evict_after) break;
    if (r.cut) continue;
    r.cut = true;
    out.push_back(id);
    ++cut;
  }
  return out;
}

std::vector<Admission::Id> Admission::drop_waiting() {
  std::vector<Id> out;
  for (const Waiting& w : waiting_) out.push_back(w.id);
  waiting_.clear();
  return out;
}

}  // namespace lw
