#pragma once
// The framing of one request: bytes in; a request with its body, or the
// reply that refuses it, out. Knows the methods served, the Content-Length
// rules and the body bound; knows nothing of routes or endpoints.
#include <cstdint>
#include <string>

#include "http/body_limit.hpp"
#include "http/head_rules.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"
#include "http/request_reader.hpp"

namespace lw {

struct Incoming {
  enum class Kind {
    Request,  // req holds head and body: dispatch it
    Refused,  // answer refusal, a JSON error reply that goes out like any
              // other reply (visitor cookie included); req holds the head
    Page,     // answer page, the HTTP layer's own error page, and close
    Close,    // close without a reply
  };
  Kind kind = Kind::Close;
  Request req;
  Reply refusal;
  std::string page;
  bool drain = false;    // the client may still be sending bytes that were not read
  BodyLease body_lease;  // the budget share a large body holds until the request is done
};

// Reads the head; for POST, reads exactly Content-Length bytes of body
// (absent or empty counts as 0; a body sent without one, e.g. chunked,
// counts as empty and is left unread). A length that is not an integer
// closes without a reply; a negative one is refused with 400, one above the
// route's bound (rules.body_bound) with 413, and a large one that BODY_BUDGET has no room
// for with 503, all before any of the body is read; peer names the client
// address whose share of the budget the body takes (BodyLease). Methods
// other than GET and POST get the 501 page. Setting req.ip is left to the
// caller.
//
// rules.refuse looks at a POST's head after its length is known and before
// any of its body is read or any budget is leased: a reply it returns
// refuses the request (as Refused, the body left unread), so a visitor
// without the route's right never holds a share of the budget.
Incoming read_request(RequestReader& reader, uint32_t peer, const HeadRules& rules);

}  // namespace lw
