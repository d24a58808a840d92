#pragma once
// An error reply that an endpoint answers on purpose:
// {"ok": false, "error": message} with its status. Anything else an endpoint
// throws becomes 500 "서버 오류: " + what().
#include <string>

namespace lw {

struct ApiError {
  int status = 400;
  std::string message;
};

}  // namespace lw
