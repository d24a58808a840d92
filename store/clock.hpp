#pragma once
// The text forms of time kept in the file, and the server PC's local clock.
#include <string>

#include "base/env.hpp"
#include "base/moment.hpp"

namespace lw {

// Now, on the PC's local clock. A request reads the time through its
// server's clock (Env::clock) instead, so that a server can run on any day.
LocalTime local_now();

// The PC's local clock as a server's clock.
class PcClock final : public WallClock {
 public:
  LocalTime now() const override { return local_now(); }
};

// "YYYY-MM-DD".
std::string day_text(const LocalTime& t);
// "YYYY-MM-DDTHH:MM:SS.ffffff", without the fraction when micro is 0.
std::string timestamp_text(const LocalTime& t);

// Today and now as texts, read once from the clock.
Moment current_moment(const WallClock& clock);

}  // namespace lw
