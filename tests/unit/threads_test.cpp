// Connection threads: every function handed over runs exactly once, also
// when many very short ones are started at once from several threads and
// from within each other (a finished connection starts the next waiting one).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/threads.hpp"

namespace lw {
namespace {

struct Tally {
  explicit Tally(size_t n) : runs(n) {}
  std::vector<std::atomic<int>> runs;
  std::mutex m;
  std::condition_variable cv;
  size_t done = 0;

  void ran(size_t i) {
    runs[i].fetch_add(1);
    std::lock_guard<std::mutex> lock(m);
    ++done;
    cv.notify_all();
  }
  // Generous: a loaded machine (or wine) starts threads slowly.
  bool wait_for(size_t n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(120), [&] { return done >= n; });
  }
};

TEST(Threads, EveryShortThreadRunsOnceWhateverStartsIt) {
  constexpr size_t STARTERS = 4, EACH = 300;
  constexpr size_t N = STARTERS * EACH * 2;  // each start also starts one from inside it
  Tally tally(N);
  std::atomic<size_t> failed{0};
  std::vector<std::thread> starters;
  for (size_t s = 0; s < STARTERS; ++s) {
    starters.emplace_back([&, s] {
      for (size_t k = 0; k < EACH; ++k) {
        const size_t i = (s * EACH + k) * 2;
        bool ok = start_thread([&, i] {
          // Started by a thread that is about to end, as a finished
          // connection hands its slot on.
          if (!start_thread([&, i] { tally.ran(i + 1); })) failed.fetch_add(1);
          tally.ran(i);
        });
        if (!ok) failed.fetch_add(2);
      }
    });
  }
  for (std::thread& t : starters) t.join();
  ASSERT_EQ(failed.load(), 0u);
  ASSERT_TRUE(tally.wait_for(N)) << "only " << tally.done << " of " << N << " ran";
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(tally.runs[i].load(), 1) << "function " << i;
}

}  // namespace
}  // namespace lw
