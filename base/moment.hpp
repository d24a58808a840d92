#pragma once
// The fixed times of one request: every rule of the request uses these, so
// a request that runs across midnight still sees one day.
#include <string>

namespace lw {

struct Moment {
  std::string today;  // "YYYY-MM-DD"
  std::string now;    // "YYYY-MM-DDTHH:MM:SS.ffffff", without the fraction when it is 0
};

}  // namespace lw
