#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.hpp"
#include "base/random.hpp"
#include "host/system_env.hpp"
#include "tests/support/test_env.hpp"

namespace lw {
namespace {

TEST(Hash, Sha256KnownDigests) {
  struct Case {
    std::string in, hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"kq:1234", "ec03a1ff9110ea68fe35c25b520304d6dd90e545e5d1f55fdd5e264f751fb443"},
      {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.in), c.hex);
}

TEST(Hash, EqualConstTime) {
  EXPECT_TRUE(equal_const_time("", ""));
  EXPECT_TRUE(equal_const_time("abc", "abc"));
  EXPECT_FALSE(equal_const_time("abc", "abd"));
  EXPECT_FALSE(equal_const_time("xbc", "abc"));
  EXPECT_FALSE(equal_const_time("abc", "abcd"));
  EXPECT_FALSE(equal_const_time("", "a"));
  EXPECT_FALSE(equal_const_time(std::string("a\0", 2), "a"));
}

TEST(Random, StrongHex) {
  std::string a = strong_hex(8), b = strong_hex(8);
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_EQ(strong_hex(32).size(), 64u);
  EXPECT_EQ(strong_hex(0), "");
}

TEST(Random, RandBelowStaysInRangeAndCoversIt) {
  EXPECT_EQ(rand_below(1), 0u);
  EXPECT_THROW(rand_below(0), std::invalid_argument);
  // Several threads share the generator; every value of a small range shows up.
  std::vector<std::vector<uint64_t>> seen(4);
  std::vector<std::thread> threads;
  for (auto& out : seen)
    threads.emplace_back([&out] {
      for (int i = 0; i < 2000; ++i) out.push_back(rand_below(7));
    });
  for (auto& t : threads) t.join();
  std::set<uint64_t> all;
  for (const auto& out : seen)
    for (uint64_t v : out) {
      ASSERT_LT(v, 7u);
      all.insert(v);
    }
  EXPECT_EQ(all.size(), 7u);
  EXPECT_LT(rand_below(UINT64_MAX), UINT64_MAX);
}

// The length of the shortest linear feedback shift register that produces
// the bits (Berlekamp-Massey over GF(2)). Random bits need about half their
// count; the bits of a generator that is linear over GF(2) in its state,
// as the ordinary generators are, never need more than the state's size.
size_t linear_complexity(const std::vector<bool>& s) {
  using Bits = std::vector<uint64_t>;
  const size_t n_bits = s.size(), words = n_bits / 64 + 2;
  // The sequence reversed, so that the sum over c_i * s_(n-i) is a run of
  // whole words: s_(n-i) = rev[n_bits - 1 - n + i].
  Bits rev(words + 1);
  for (size_t j = 0; j < n_bits; ++j)
    if (s[n_bits - 1 - j]) rev[j / 64] |= uint64_t{1} << (j % 64);
  auto word_at = [&rev](size_t pos) {
    size_t w = pos / 64, sh = pos % 64;
    return sh ? (rev[w] >> sh) | (rev[w + 1] << (64 - sh)) : rev[w];
  };
  Bits c(words), b(words);
  c[0] = b[0] = 1;
  size_t len = 0, m = 1;
  for (size_t n = 0; n < n_bits; ++n) {
    uint64_t acc = 0;
    const size_t off = n_bits - 1 - n;
    for (size_t k = 0; k * 64 <= len; ++k) {
      uint64_t w = word_at(off + 64 * k) & c[k];
      size_t valid = len + 1 - 64 * k;  // coefficients c_0..c_len only
      if (valid < 64) w &= (uint64_t{1} << valid) - 1;
      acc ^= w;
    }
    if (std::popcount(acc) % 2 == 0) {  // no discrepancy
      ++m;
      continue;
    }
    Bits t = c;
    // c ^= b << m
    const size_t ws = m / 64, sh = m % 64;
    for (size_t k = words; k-- > ws;) {
      uint64_t v = b[k - ws] << sh;
      if (sh && k - ws > 0) v |= b[k - ws - 1] >> (64 - sh);
      c[k] ^= v;
    }
    if (2 * len <= n) {
      len = n + 1 - len;
      b = std::move(t);
      m = 1;
    } else {
      ++m;
    }
  }
  return len;
}

// What an attacker sees of a code: each symbol of the 32-letter alphabet
// gives five bits; the highest of them from each draw is taken here.
std::vector<bool> top_bits_of_codes(RandomSource& random, size_t count) {
  std::vector<bool> bits;
  for (size_t i = 0; i < count; ++i) bits.push_back((random.below(32) & 16) != 0);
  return bits;
}

// Codes and draws must not be foreseeable from earlier ones. A generator
// linear in its state (as the seeded one is, with its 19,968 bits of
// state) is caught by the complexity of its output: far below half the
// sample. The program's source, the strong one, has no such short
// description.
TEST(Random, DrawsHaveNoShortLinearDescription) {
  constexpr size_t SAMPLE = 44000;
  test::SeededRandom seeded(20240501);
  size_t linear = linear_complexity(top_bits_of_codes(seeded, SAMPLE));
  EXPECT_LE(linear, 19968u) << "the check itself no longer tells a linear generator";
  size_t strong = linear_complexity(top_bits_of_codes(*system_env().random, SAMPLE));
  EXPECT_GT(strong, SAMPLE / 2 - 200) << linear;
}

// A seed makes the draws that follow repeat; another seed gives others.
TEST(Random, SeededDrawsRepeat) {
  test::SeededRandom random(7);
  auto draws = [&](uint64_t seed) {
    random.seed(seed);
    std::vector<uint64_t> out;
    for (int i = 0; i < 32; ++i) out.push_back(random.below(1000));
    return out;
  };
  std::vector<uint64_t> first = draws(7);
  EXPECT_EQ(draws(7), first);
  EXPECT_NE(draws(8), first);
  EXPECT_THROW(random.below(0), std::invalid_argument);
}

}  // namespace
}  // namespace lw
