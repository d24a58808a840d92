#pragma once
// One framed request to its reply: the visitor cookie, the body decoding,
// routing, and each endpoint run in its transaction with its error path.
#include <string>

#include "http/ctx.hpp"
#include "http/read_request.hpp"

namespace lw {

struct Served {
  std::string head;  // status line and headers, or empty to close without a reply
  std::string body;
  bool drain = false;  // the client may still be sending bytes that were not read
};

// in is a Request or a Refused one (the other kinds need no dispatch).
Served dispatch(Incoming& in, const ServerInfo& server);

}  // namespace lw
