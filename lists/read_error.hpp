#pragma once
// The one way the file readers fail: a short description of what in the file
// could not be read. The upload answers it as "파일을 읽지 못했습니다: " + what();
// a paste lets it end as a server error.
#include <stdexcept>

namespace lw {

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace lw
