// The shared pseudo-random generator and the strong random source.
#include "base/random.hpp"

#include <openssl/rand.h>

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

std::string strong_hex(size_t nbytes) {
  std::string bytes(nbytes, '\0');
  if (nbytes > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(nbytes)) != 1)
    throw std::runtime_error("the strong random source failed");
  return hex_lower(bytes);
}

}  // namespace lw
