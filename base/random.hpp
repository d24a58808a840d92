#pragma once
// Randomness: one ordinary pseudo-random generator per process (group codes,
// draws), safe to share between threads; and the strong source for visitor
// ids and session tokens.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lw {

// Uniform integer in [0, n), n > 0, from the shared pseudo-random generator.
uint64_t rand_below(uint64_t n);

// For tests only; nothing a request carries reaches it. Restarts the shared
// generator from the seed, so the draws that follow repeat exactly.
void seed_shared_random(uint64_t seed);

// 2 * nbytes lower-case hex digits from the cryptographically strong source.
std::string strong_hex(size_t nbytes);

}  // namespace lw
