/*
 * Shares the turns among threads through one counter: the constructor waits for a free turn, and
 * the destructor gives it back and wakes one waiter.
 */
#include "lists/import_turns.hpp"

#include <condition_variable>
#include <mutex>

namespace lw {

namespace {

std::mutex turns_mutex;
std::condition_variable turn_freed;
int turns_taken = 0;

}  // namespace

ImportTurn::ImportTurn(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(turns_mutex);
  if (!turn_freed.wait_for(lock, wait, [] { return turns_taken < IMPORTS_AT_ONCE; })) return;
  ++turns_taken;
  taken_ = true;
}

ImportTurn::~ImportTurn() {
  // A turn that never came was not counted, so there is nothing to give back.
  if (!taken_) return;
  {
    std::lock_guard<std::mutex> lock(turns_mutex);
    --turns_taken;
  }
  turn_freed.notify_one();
}

}  // namespace lw
