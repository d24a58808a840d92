#pragma once
// The two ways an endpoint answers with an error on purpose, and what becomes
// of what the request wrote:
//  - throw ApiError: the request's transaction is rolled back; nothing it
//    wrote stays. Every refusal but one goes this way.
//  - return kept_error_reply(...): the request commits although the reply
//    refuses. Only for a refusal that must be remembered: a wrong PIN or
//    join code is counted, or guessing would never slow down.
// An error reply returned without the mark is rolled back like a thrown one,
// so an endpoint cannot keep writes by accident. Anything else an endpoint
// throws becomes 500 "서버 오류: " + what(), rolled back too.
#include <string>

#include "http/reply.hpp"

namespace lw {

// {"ok": false, "error": message} with its status.
struct ApiError {
  int status = 400;
  std::string message;
};

// error_reply(message, status), marked as keeping the request's writes.
inline Reply kept_error_reply(const std::string& message, int status) {
  Reply r = error_reply(message, status);
  r.keeps_writes = true;
  return r;
}

}  // namespace lw
