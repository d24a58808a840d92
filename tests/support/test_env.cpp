#include "tests/support/test_env.hpp"

#include <stdexcept>
#include <utility>

namespace lw::test {

void FixedClock::set(const LocalTime& t) {
  std::lock_guard<std::mutex> lock(mu_);
  t_ = t;
}

LocalTime FixedClock::now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return t_;
}

void SeededRandom::seed(uint64_t seed) {
  std::lock_guard<std::mutex> lock(mu_);
  gen_.seed(seed);
}

uint64_t SeededRandom::below(uint64_t n) {
  // With n at 0, n - 1 would wrap round to the largest uint64_t.
  if (n == 0) throw std::invalid_argument("below needs a positive bound");
  std::uniform_int_distribution<uint64_t> dist(0, n - 1);
  std::lock_guard<std::mutex> lock(mu_);
  return dist(gen_);
}

WaitableCopier::~WaitableCopier() {
  wait();
  // The copy has ended; its thread may still be returning.
  if (thread_.joinable()) thread_.join();
}

bool WaitableCopier::start(std::function<void()> copy) {
  std::lock_guard<std::mutex> lock(mu_);
  if (running_) return false;
  // The last copy's thread has said it is done and needs the lock no more.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  try {
    thread_ = std::thread([this, copy = std::move(copy)] {
      // Runs without the lock, so busy can answer during a copy.
      copy();
      std::lock_guard<std::mutex> done(mu_);
      running_ = false;
      done_.notify_all();
    });
  } catch (const std::exception&) {
    // Without this reset, wait would never return after a thread failed to start.
    running_ = false;
    return false;
  }
  return true;
}

bool WaitableCopier::busy() const {
  std::lock_guard<std::mutex> lock(mu_);
  return running_;
}

void WaitableCopier::wait() {
  std::unique_lock<std::mutex> lock(mu_);
  done_.wait(lock, [this] { return !running_; });
}

}  // namespace lw::test
