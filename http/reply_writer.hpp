#pragma once
// Replies as bytes: the HTTP/1.0 status line and the fixed header order.
#include <ctime>
#include <string>

#include "http/reply.hpp"

namespace lw {

inline constexpr const char* SERVER_NAME = "Ladlewheel/1.0";

// "Thu, 01 Jan 1970 00:00:00 GMT".
std::string http_date(std::time_t t);
const char* reason_phrase(int status);

// Status line, Server, Date, Content-Type, Content-Length, Cache-Control
// (no-store unless extra has its own), the visitor cookie when new_uid is
// not empty, the extra headers in order, the security headers
// (http/security_headers.hpp) and a blank line. The body is sent after it
// from where it lies (a file body, Reply::file, from its file).
std::string reply_head(const Reply& r, const std::string& new_uid);

// The HTTP layer's own error reply: a short HTML page with "Connection:
// close" and the security headers, no visitor cookie and no JSON envelope.
// head_only leaves out the body.
std::string error_page(int status, const std::string& explain, bool head_only = false);

}  // namespace lw
