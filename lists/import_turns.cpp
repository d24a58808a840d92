#include "lists/import_turns.hpp"

#include <condition_variable>
#include <mutex>

#include "http/api_error.hpp"

namespace lw {

namespace {

std::mutex turns_mutex;
std::condition_variable turn_freed;
int turns_taken = 0;

}  // namespace

ImportTurn::ImportTurn() {
  std::unique_lock<std::mutex> lock(turns_mutex);
  if (!turn_freed.wait_for(lock, IMPORT_WAIT, [] { return turns_taken < IMPORTS_AT_ONCE; }))
    throw ApiError{503, IMPORT_BUSY_MESSAGE};
  ++turns_taken;
}

ImportTurn::~ImportTurn() {
  {
    std::lock_guard<std::mutex> lock(turns_mutex);
    --turns_taken;
  }
  turn_freed.notify_one();
}

}  // namespace lw
