// The strong random source, and the seeded generator tests may put in its place.
#include "base/random.hpp"

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

#include "base/os.hpp"
#include "base/text.hpp"

namespace lw {

namespace {

// Fills out with bytes from the system's strong source (os.hpp).
void strong_bytes(std::string& out) {
  if (out.empty()) return;
  os::random_bytes(out.data(), out.size());
}

// The generator a test seeded; the program itself never switches to it.
struct Seeded {
  std::atomic<bool> on{false};
  std::mutex mu;
  std::mt19937_64 gen;
};

Seeded& seeded() {
  static Seeded s;
  return s;
}

}  // namespace

uint64_t rand_below(uint64_t n) {
  if (n == 0) throw std::invalid_argument("rand_below needs a positive bound");
  Seeded& s = seeded();
  if (s.on.load(std::memory_order_acquire)) {
    std::uniform_int_distribution<uint64_t> dist(0, n - 1);
    std::lock_guard<std::mutex> lock(s.mu);
    return dist(s.gen);
  }
  // Rejection keeps every value equally likely: the 2^64 mod n words of the
  // top partial run of n values are drawn again.
  const uint64_t max_accepted = UINT64_MAX - (UINT64_MAX % n + 1) % n;
  std::string bytes(sizeof(uint64_t), '\0');
  for (;;) {
    strong_bytes(bytes);
    uint64_t v;
    std::memcpy(&v, bytes.data(), sizeof v);
    if (v <= max_accepted) return v % n;
  }
}

void seed_shared_random(uint64_t seed) {
  Seeded& s = seeded();
  std::lock_guard<std::mutex> lock(s.mu);
  s.gen.seed(seed);
  s.on.store(true, std::memory_order_release);
}

void use_strong_random() { seeded().on.store(false, std::memory_order_release); }

std::string strong_hex(size_t nbytes) {
  std::string bytes(nbytes, '\0');
  strong_bytes(bytes);
  return hex_lower(bytes);
}

}  // namespace lw
