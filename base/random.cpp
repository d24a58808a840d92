// The strong random source.
#include "base/random.hpp"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

#include <cstring>
#include <stdexcept>
#include <string>

#include "base/text.hpp"

namespace lw {

namespace {

// Fills out with bytes from the system's strong source (the kernel's
// generator on Linux, CNG's on Windows), one call and no lock: a library
// generator would build and seed a generator of its own in every request
// thread, under a process-wide lock.
void strong_bytes(std::string& out) {
  if (out.empty()) return;
#ifdef _WIN32
  // The system's preferred generator: no library state to seed or configure.
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("the strong random source failed");
#else
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the strong random source failed");
    }
    got += static_cast<size_t>(n);
  }
#endif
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
