#pragma once
// Who gets a connection thread: the server's admission policy as a plain
// object, with no sockets, threads or locks of its own (the server holds it
// under its mutex and does what the answers say), so each rule is tested
// with made-up connections and times.
//
// At most max_running connections have a thread, at most address_share of
// them from one address, so one client cannot take every slot; the others
// wait, accepted, without a thread, and are started in arrival order as
// slots free. When every slot is taken while a connection that its
// address's share would let in waits, connections that have been slow for
// at least evict_after (still reading their head, or still taking a reply
// that did not go out at once) are cut, oldest first, one for each such
// waiting connection.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>
#include <vector>

namespace lw {

struct AdmissionLimits {
  int max_running = 64;
  int address_share = 16;
  size_t max_waiting = 512;
  std::chrono::milliseconds evict_after{500};
};

class Admission {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = uint64_t;  // the caller's name for a connection, unique while it lives

  enum class Verdict {
    Run,     // start its thread now
    Wait,    // queued; a later leave() hands it out
    Refuse,  // the queue is full: close it
  };

  explicit Admission(AdmissionLimits limits) : limits_(limits) {}

  // A newly accepted connection from addr (IPv4, any order the caller keeps).
  Verdict arrive(Id id, uint32_t addr, Clock::time_point now);
  // The running connection has read its head: it no longer counts as slow.
  void head_done(Id id);
  // Its reply did not go out at once: from now it counts as slow, until
  // reply_done.
  void replying(Id id, Clock::time_point now);
  void reply_done(Id id) { head_done(id); }
  // The running connection's thread is done with it. Returns the waiting
  // connections that may now run, in the order to start them; each already
  // counts as running (reading its head from now).
  std::vector<Id> leave(Id id, Clock::time_point now);
  // The connections to cut so that starved ones get a slot (see above);
  // each is named once. Empty when nothing waits that may run.
  std::vector<Id> to_cut(Clock::time_point now);
  // True while a waiting connection could run but for the slots being full.
  bool starved() const;
  // Empties the queue (the server stops); the caller closes those named.
  std::vector<Id> drop_waiting();

  int running() const { return running_; }
  size_t waiting() const { return waiting_.size(); }

 private:
  struct Waiting {
    Id id;
    uint32_t addr;
  };
  struct Running {
    uint32_t addr;
    std::list<Id>::iterator slow;  // its place among the slow candidates, or slow_.end()
    Clock::time_point since;       // when it became slow: started its head, or its reply
    bool cut = false;
  };

  bool may_run(uint32_t addr) const;
  void start(Id id, uint32_t addr, Clock::time_point now);
  size_t starved_count() const;

  AdmissionLimits limits_;
  int running_ = 0;
  std::unordered_map<uint32_t, int> per_address_;
  std::unordered_map<Id, Running> running_conns_;
  std::list<Id> slow_;  // running connections reading their head or taking a reply, oldest first
  std::deque<Waiting> waiting_;
};

}  // namespace lw
