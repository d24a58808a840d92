// The strong random source.
#include "base/random.hpp"

#include <cstring>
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

}  // namespace

uint64_t rand_below(uint64_t n) {
  if (n == 0) throw std::invalid_argument("rand_below needs a positive bound");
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

std::string strong_hex(size_t nbytes) {
  std::string bytes(nbytes, '\0');
  strong_bytes(bytes);
  return hex_lower(bytes);
}

}  // namespace lw
