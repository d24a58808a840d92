/*
 * Either writes the lines to the fixture or reads it back and compares position by position. Both
 * ways use binary mode, so newlines stay single bytes on Windows too.
 */
#include "tests/support/recording.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace lw::test {

void matches_recording(const std::vector<std::string>& lines, const std::string& fixture, const char* record) {
  if (const char* rec = std::getenv(record); rec && std::string(rec) == "1") {
    std::ofstream out(fixture, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
    // The skip also returns, so a recording run never reaches the comparison.
    GTEST_SKIP() << "recorded " << lines.size() << " lines in " << fixture;
  }
  std::ifstream in(fixture, std::ios::binary);
  ASSERT_TRUE(in) << fixture;
  std::vector<std::string> want;
  for (std::string l; std::getline(in, l);) want.push_back(l);
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], want[i]) << "line " << i << ": " << want[i].substr(0, want[i].find('\t'));
}

}  // namespace lw::test
