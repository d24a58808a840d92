// Request threads on Windows: standard threads, each joined by a later
// start; the allocator needs no tuning there.
#include "host/threads.hpp"

#include <list>
#include <mutex>
#include <thread>

namespace lw {

namespace {

// Connection threads are joined, never detached. With the mingw thread
// library, detaching a short thread that may already have ended hung now
// and then under load (a start that never returned or a thread that never
// ran: a connection accepted and never answered), and it is the suspect of
// a heap corruption seen once on a connection thread. A finished thread is
// joined by the next start instead: by then it has long ended, so the join
// does not wait, and no thread of its own is needed for it.
class Threads {
 public:
  bool start(std::function<void()> fn) {
    join_finished();
    std::lock_guard<std::mutex> lock(m_);
    auto it = running_.emplace(running_.end());
    try {
      // Under the lock, so the thread cannot report itself finished before
      // its handle is in place.
      *it = std::thread([this, it, fn = std::move(fn)] {
        try {
          fn();
        } catch (...) {
          report_failure("요청 처리", std::current_exception());
        }
        std::lock_guard<std::mutex> done(m_);
        finished_.splice(finished_.end(), running_, it);
      });
      return true;
    } catch (...) {
      running_.erase(it);
      return false;
    }
  }

 private:
  void join_finished() {
    std::list<std::thread> ended;
    {
      std::lock_guard<std::mutex> lock(m_);
      ended.swap(finished_);
    }
    for (std::thread& t : ended) t.join();
  }

  std::mutex m_;
  std::list<std::thread> running_;   // started, still serving
  std::list<std::thread> finished_;  // done with their work, not yet joined
};

}  // namespace

bool start_thread(std::function<void()> fn) {
  // One for the process, never destroyed: a std::thread still joinable at
  // the end would end the program, and threads may outlive any server.
  static Threads* threads = new Threads;
  return threads->start(std::move(fn));
}

void tune_allocator() {}

}  // namespace lw
