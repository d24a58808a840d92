// The program's environment: its copier runs one copy at a time off the
// thread that starts it, each environment its own, and a server refuses an
// environment that lacks a part.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "host/server.hpp"
#include "host/system_env.hpp"

namespace lw {
namespace {

// Waits, with a generous bound, for the copier to finish; false when it did not.
bool idle_soon(const Copier& copier) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (copier.busy()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SystemEnv, TheCopierRunsOneCopyAtATimeOffTheCallersThread) {
  Env env = system_env();
  Env other = system_env();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> ran_on;
  ASSERT_TRUE(env.copier->start([&ran_on, released] {
    ran_on.set_value(std::this_thread::get_id());
    released.wait();
  }));
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
  EXPECT_TRUE(env.copier->busy());
  EXPECT_FALSE(env.copier->start([] {})) << "a second copy while the first runs";
  // Another environment's copier is not held up by this one.
  std::atomic<bool> other_ran{false};
  ASSERT_TRUE(other.copier->start([&other_ran] { other_ran = true; }));
  ASSERT_TRUE(idle_soon(*other.copier));
  EXPECT_TRUE(other_ran);
  EXPECT_TRUE(env.copier->busy());

  release.set_value();
  ASSERT_TRUE(idle_soon(*env.copier));
  // Once the copy ended, the next one starts.
  std::atomic<bool> next_ran{false};
  ASSERT_TRUE(env.copier->start([&next_ran] { next_ran = true; }));
  ASSERT_TRUE(idle_soon(*env.copier));
  EXPECT_TRUE(next_ran);
}

TEST(SystemEnv, AServerNeedsEveryPart) {
  const Env full = system_env();
  Env no_clock = full, no_random = full, no_copier = full;
  no_clock.clock = nullptr;
  no_random.random = nullptr;
  no_copier.copier = nullptr;
  for (const Env& env : {no_clock, no_random, no_copier})
    EXPECT_THROW(make_server(0, Paths{}, env), std::invalid_argument);
}

}  // namespace
}  // namespace lw
