#pragma once
#include <string>
#include <string_view>

namespace lw {

// The parts of a request target that routing looks at.
struct Target {
  std::string path;   // without query, fragment and the last segment's ;params
  std::string query;  // the raw query string
};

// Splits a raw request target. Nothing is percent-decoded; a leading run of
// slashes counts as one ("//api/me" is "/api/me"); an absolute target
// ("http://host/x") is reduced to its path.
Target split_target(std::string_view target);

}  // namespace lw
