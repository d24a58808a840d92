// Request threads on POSIX systems: a pool of reused stacks under pthreads,
// and the allocator tuned for threads that come and go.
#include "host/threads.hpp"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <vector>

namespace lw {

namespace {

constexpr size_t STACK_SIZE = 1024 * 1024;  // deep enough for the JSON depth bound and SQLite
constexpr size_t KEEP_STACKS = 96;          // above the connection cap, so the busy case reuses
// Request threads share this many malloc arenas (each with its own lock).
// Fewer makes the busy case queue on the locks; more keeps more memory.
constexpr int ARENAS = 16;

struct Stack {
  void* base = nullptr;  // the mapping, guard page first
  size_t size = 0;
};

// Hands out stacks. A finished thread's stack is taken again once that
// thread has been joined (pthread_join returns only after the thread has
// left its stack for good). The join happens when the stack is wanted, by
// the thread starting the next one: by then the finished thread has long
// exited, so the join does not wait, and no thread of its own has to be
// woken for every finished request.
class Pool {
 public:
  bool start(std::function<void()> fn) {
    Stack s = take();
    if (!s.base) return false;
    auto* job = new Job{this, std::move(fn), s, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    pthread_attr_setstack(&attr, static_cast<char*>(s.base) + guard, s.size - guard);
    int rc = pthread_create(&job->self, &attr, &Pool::run, job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      give_back(s);
      delete job;
      return false;
    }
    return true;
  }

 private:
  struct Job {
    Pool* pool;
    std::function<void()> fn;
    Stack stack;
    pthread_t self;
  };

  static void* run(void* arg) {
    auto* job = static_cast<Job*>(arg);
    try {
      job->fn();
    } catch (...) {
      report_failure("요청 처리", std::current_exception());
    }
    job->fn = nullptr;
    job->pool->finished(job);
    return nullptr;
  }

  // A stack for a new thread: a finished thread's (oldest first, the one
  // surest to have exited), a spare one, or a new mapping.
  Stack take() {
    Job* done = nullptr;
    std::vector<Job*> surplus;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!done_.empty()) {
        done = done_.front();
        done_.pop_front();
      }
      // More finished threads than the busy case needs: their stacks go.
      while (done_.size() > KEEP_STACKS) {
        surplus.push_back(done_.back());
        done_.pop_back();
      }
      if (!done && !free_.empty()) {
        Stack s = free_.back();
        free_.pop_back();
        return s;
      }
    }
    for (Job* j : surplus) {
      Stack gone = joined(j);
      munmap(gone.base, gone.size);
    }
    if (done) return joined(done);
    Stack s;
    s.size = STACK_SIZE;
    void* p = mmap(nullptr, s.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) return {};
    mprotect(p, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);  // guard page
    s.base = p;
    return s;
  }

  // Waits for a finished thread to be gone and returns its stack.
  static Stack joined(Job* job) {
    pthread_join(job->self, nullptr);
    Stack s = job->stack;
    delete job;
    return s;
  }

  // A stack whose thread never started.
  void give_back(Stack s) {
    std::lock_guard<std::mutex> lock(m_);
    if (free_.size() < KEEP_STACKS)
      free_.push_back(s);
    else
      munmap(s.base, s.size);
  }

  void finished(Job* job) {
    std::lock_guard<std::mutex> lock(m_);
    done_.push_back(job);
  }

  std::mutex m_;
  std::vector<Stack> free_;
  std::deque<Job*> done_;  // finished, not yet joined, in the order they finished
};

}  // namespace

void tune_allocator() {
  // The same cost hides in the allocator: a request thread that frees a
  // large reply would hand the memory back to the system at once. Keep up
  // to a few MB for the next request instead, and give the arenas a bound.
  mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
  mallopt(M_ARENA_MAX, ARENAS);
}

bool start_thread(std::function<void()> fn) {
  // One pool for the process, never destroyed: threads may outlive any server.
  static Pool* pool = new Pool;
  return pool->start(std::move(fn));
}

}  // namespace lw
