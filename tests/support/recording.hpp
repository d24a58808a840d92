#pragma once
// Replies recorded once by the code before a change and held against every
// run after it, one line each: a label, a tab, the reply.
#include <string>
#include <vector>

namespace lw::test {

// With the environment variable `record` set to 1, writes `lines` to
// `fixture` and marks the test skipped; otherwise expects them to equal the
// fixture's lines, naming each differing line by its label.
void matches_recording(const std::vector<std::string>& lines, const std::string& fixture, const char* record);

}  // namespace lw::test
