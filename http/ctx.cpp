/*
 * Settles the visitor id on the first uid() call and keeps it for the request, so uid_new() tells
 * nothing before that call.
 */
#include "http/ctx.hpp"

#include <utility>

#include "base/random.hpp"
#include "http/cookie.hpp"

namespace lw {

namespace {
// Outlives every call, so cookie() can return a reference without a header.
const std::string EMPTY;
}

Ctx::Ctx(const Request& r, const ServerInfo& s, Moment m) : req(r), server(s), moment(std::move(m)) {}

const std::string& Ctx::cookie() const {
  const std::string* c = req.header("Cookie");
  return c ? *c : EMPTY;
}

const std::string& Ctx::uid() {
  if (!uid_resolved_) {
    if (auto found = find_hex_cookie(cookie(), "lw_uid=", 16, 32)) {
      uid_ = *found;
    } else {
      uid_ = strong_hex(8);
      uid_new_ = true;
    }
    uid_resolved_ = true;
  }
  return uid_;
}

}  // namespace lw
