#pragma once
// One request from head to reply bytes: the visitor cookie, the body rules,
// routing, the endpoint's connection and transaction, and the error path.
#include <optional>
#include <string>

#include "http/ctx.hpp"
#include "http/request_reader.hpp"

namespace lw {

struct Served {
  std::string bytes;      // the reply, or empty to close without one
  bool drain = false;     // the client may still be sending a body we refused
};

// req holds the request head; the body is read here (POST) through reader.
Served serve(Request& req, RequestReader& reader, const ServerInfo& server);

}  // namespace lw
