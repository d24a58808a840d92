#pragma once
// The parts of a server's environment a test builds for itself: a clock it
// sets, a random source it seeds, and a copier it can wait for.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "base/env.hpp"

namespace lw::test {

// Shows the time the test gives, on every thread, until it gives another, so
// a running server can be put on any day (a week 53, a year end) at once.
class FixedClock final : public WallClock {
 public:
  explicit FixedClock(const LocalTime& t) : t_(t) {}
  void set(const LocalTime& t);
  LocalTime now() const override;

 private:
  mutable std::mutex mu_;
  LocalTime t_;
};

// An ordinary generator started from a seed: the draws that follow a seed
// repeat exactly, so a test knows the draw's pick before it asks for it.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint64_t seed) : gen_(seed) {}
  // Starts the generator again from seed.
  void seed(uint64_t seed);
  uint64_t below(uint64_t n) override;

 private:
  std::mutex mu_;
  std::mt19937_64 gen_;
};

// Runs each copy on a thread of its own, one at a time, as the program's
// copier does, and keeps the thread so that a test can wait for the copy.
// Going away waits for a running copy.
class WaitableCopier final : public Copier {
 public:
  WaitableCopier() = default;
  WaitableCopier(const WaitableCopier&) = delete;
  WaitableCopier& operator=(const WaitableCopier&) = delete;
  ~WaitableCopier() override;
  bool start(std::function<void()> copy) override;
  bool busy() const override;
  // Returns once no copy started here runs.
  void wait();

 private:
  mutable std::mutex mu_;
  std::condition_variable done_;
  bool running_ = false;
  std::thread thread_;  // the last copy's, joined by the next start or by going away
};

}  // namespace lw::test
