#pragma once
// Randomness. Everything that guards something or must not be foreseen
// (group codes, the draw's pick, visitor ids, session tokens) comes from the
// system's cryptographically strong source, so no run of earlier codes or
// draws tells the next.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/env.hpp"

namespace lw {

// Uniform integer in [0, n), n > 0, from the strong source. Safe from any
// thread.
uint64_t rand_below(uint64_t n);

// The strong source as a server's random source: the program's.
class StrongRandom final : public RandomSource {
 public:
  uint64_t below(uint64_t n) override { return rand_below(n); }
};

// 2 * nbytes lower-case hex digits from the cryptographically strong source.
std::string strong_hex(size_t nbytes);

}  // namespace lw
