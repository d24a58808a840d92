// Request threads on Windows: plain standard threads; the allocator needs no
// tuning there.
#include "host/threads.hpp"

#include <thread>

namespace lw {

bool start_thread(std::function<void()> fn) {
  try {
    std::thread([fn = std::move(fn)] {
      try {
        fn();
      } catch (...) {
        report_failure("요청 처리", std::current_exception());
      }
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

void tune_allocator() {}

}  // namespace lw
