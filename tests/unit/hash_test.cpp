#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.hpp"
#include "base/random.hpp"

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

// A seed makes the draws that follow repeat; another seed gives others.
TEST(Random, SeededDrawsRepeat) {
  auto draws = [](uint64_t seed) {
    seed_shared_random(seed);
    std::vector<uint64_t> out;
    for (int i = 0; i < 32; ++i) out.push_back(rand_below(1000));
    return out;
  };
  std::vector<uint64_t> first = draws(7);
  EXPECT_EQ(draws(7), first);
  EXPECT_NE(draws(8), first);
}

}  // namespace
}  // namespace lw
