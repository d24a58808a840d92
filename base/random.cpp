// The shared pseudo-random generator and the strong random source.
#include "base/random.hpp"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

#include "base/text.hpp"

namespace lw {
namespace {

struct SharedGenerator {
  std::mutex mu;
  std::mt19937_64 gen;
  SharedGenerator() {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    gen.seed(seq);
  }
};

SharedGenerator& shared() {
  static SharedGenerator g;  // built once, on first use, thread-safely
  return g;
}

}  // namespace

uint64_t rand_below(uint64_t n) {
  if (n == 0) throw std::invalid_argument("rand_below needs a positive bound");
  SharedGenerator& g = shared();
  std::uniform_int_distribution<uint64_t> dist(0, n - 1);
  std::lock_guard<std::mutex> lock(g.mu);
  return dist(g.gen);
}

void seed_shared_random(uint64_t seed) {
  SharedGenerator& g = shared();
  std::lock_guard<std::mutex> lock(g.mu);
  g.gen.seed(seed);
}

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

std::string strong_hex(size_t nbytes) {
  std::string bytes(nbytes, '\0');
  strong_bytes(bytes);
  return hex_lower(bytes);
}

}  // namespace lw
