// The system calls below the host, on whichever system the tests run.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "base/os.hpp"

namespace lw {
namespace {

// The machine's own calendar fields name the same instant again: a
// conversion in the wrong zone or with its fields mixed up fails.
TEST(Os, LocalTimeNamesTheSameInstant) {
  const std::time_t instants[] = {
      951825600,   // 2000-02-29 12:00 UTC, a leap day
      1735646400,  // 2024-12-31 12:00 UTC, a year's last day
      1751371200,  // 2025-07-01 12:00 UTC, summer time where there is any
  };
  for (std::time_t t : instants) {
    std::tm l = os::local_time(t);
    EXPECT_EQ(std::mktime(&l), t) << t;
  }
}

// Every byte of the buffer is drawn, the last ones too; two draws differ.
TEST(Os, RandomBytesFillTheWholeBuffer) {
  std::string a(4096, '\0'), b(4096, '\0');
  os::random_bytes(a.data(), a.size());
  os::random_bytes(b.data(), b.size());
  // About 16 of 4096 random bytes are zero; 200 would be a buffer left unfilled.
  EXPECT_LT(std::count(a.begin(), a.end(), '\0'), 200);
  EXPECT_NE(a.substr(a.size() - 32), std::string(32, '\0'));
  EXPECT_NE(a, b);
  os::random_bytes(nullptr, 0);  // nothing asked, nothing touched
}

// The comparison looks at every byte of the given length, not further.
TEST(Os, SameBytesConstTime) {
  struct Case {
    const char *a, *b;
    size_t n;
    bool same;
  } cases[] = {
      {"", "", 0, true},        {"abc", "abc", 3, true}, {"abc", "abd", 3, false},
      {"xbc", "abc", 3, false}, {"abX", "abY", 2, true}, {"a\0b", "a\0c", 3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(os::same_bytes_const_time(c.a, c.b, c.n), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace lw
