#include "host/system_env.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "base/random.hpp"
#include "store/clock.hpp"

namespace lw {

namespace {

class ThreadCopier final : public Copier {
 public:
  bool start(std::function<void()> copy) override {
    if (running_->exchange(true)) return false;
    try {
      // The thread holds the flag, not the copier, which may go first.
      std::thread([running = running_, copy = std::move(copy)] {
        copy();
        *running = false;
      }).detach();
    } catch (const std::exception&) {
      *running_ = false;  // no thread to be had; a later write tries again
      return false;
    }
    return true;
  }

  bool busy() const override { return *running_; }

 private:
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

Env system_env() {
  return Env{std::make_shared<PcClock>(), std::make_shared<StrongRandom>(), std::make_shared<ThreadCopier>()};
}

}  // namespace lw
