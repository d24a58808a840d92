#pragma once
// The one way the file readers fail: a short description of what in the file
// could not be read. The upload answers it as "파일을 읽지 못했습니다: " + what();
// a paste lets it end as a server error.
#include <stdexcept>
#include <string>

#include "lists/limits.hpp"

namespace lw {

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A cell of the closed-days column that names no weekdays. Unlike the other
// failures it is the user's typing, so a paste answers it too (400).
struct UnreadableDays : ReadError {
  using ReadError::ReadError;
};

// The failure of a file with more rows than one import reads.
inline ReadError too_many_rows() {
  return ReadError("행이 너무 많습니다 (최대 " + std::to_string(IMPORT_MAX_ROWS) + "행)");
}

}  // namespace lw
