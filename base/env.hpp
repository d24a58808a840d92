#pragma once
// What a server takes from outside its requests: the time, chance, and a
// thread for the copies it takes by itself. A server holds one Env and every
// request reaches it through its context, so nothing here is a process-wide
// switch: the program's is the PC's clock, the strong random source and a
// copier thread (host/system_env.hpp); a test builds its own.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/moment.hpp"

namespace lw {

// The local wall-clock time.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Now, on this clock. Safe from any thread.
  virtual LocalTime now() const = 0;
};

// Uniform integers for what must not be foreseen: the draw's pick and the
// group codes.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform integer in [0, n); std::invalid_argument when n is 0. Safe from
  // any thread.
  virtual uint64_t below(uint64_t n) = 0;
};

// Runs the server's own copies off the request that starts one, at most one
// at a time.
class Copier {
 public:
  virtual ~Copier() = default;
  // Starts copy on a thread of its own unless a copy started here still
  // runs. False when none was started (one runs, or no thread could be had).
  virtual bool start(std::function<void()> copy) = 0;
  // True while a copy started here runs.
  virtual bool busy() const = 0;
};

// Every part is set. The parts are shared, so that a request thread or a
// copy still running when its server is gone keeps what it uses.
struct Env {
  std::shared_ptr<const WallClock> clock;
  std::shared_ptr<RandomSource> random;
  std::shared_ptr<Copier> copier;
};

}  // namespace lw
