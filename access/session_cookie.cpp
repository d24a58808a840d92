// The administrator's session token in a Cookie header (see session_cookie.hpp).
#include "access/session_cookie.hpp"

#include "http/cookie.hpp"

namespace lw {

namespace {

constexpr std::string_view ADM_COOKIE = "lw_adm=";
constexpr size_t TOKEN_LEN = 32;

}  // namespace

std::string session_token_in(std::string_view cookie) {
  // The visitor cookie's rule with a fixed length: an earlier "lw_adm=" with
  // anything but a full token after it is passed over.
  return find_hex_cookie(cookie, ADM_COOKIE, TOKEN_LEN, TOKEN_LEN).value_or("");
}

}  // namespace lw
