#pragma once
// Randomness. Everything that guards something or must not be foreseen
// (group codes, the draw's pick, visitor ids, session tokens) comes from the
// system's cryptographically strong source, so no run of earlier codes or
// draws tells the next. Tests may switch the draws to a seeded generator to
// repeat them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lw {

// Uniform integer in [0, n), n > 0, from the strong source (or, after
// seed_shared_random, from the seeded generator). Safe from any thread.
uint64_t rand_below(uint64_t n);

// For tests only; nothing a request carries reaches it. From now on
// rand_below draws from an ordinary generator started from the seed, so the
// draws that follow repeat exactly; use_strong_random() switches back.
void seed_shared_random(uint64_t seed);
void use_strong_random();

// 2 * nbytes lower-case hex digits from the cryptographically strong source.
std::string strong_hex(size_t nbytes);

}  // namespace lw
