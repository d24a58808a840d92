#pragma once
// The administrator's session token as a Cookie header carries it.
#include <string>
#include <string_view>

namespace lw {

// The session token of a Cookie header: the 32 lower-case hex digits after
// the first "lw_adm=" that is followed by that many; "" when none.
std::string session_token_in(std::string_view cookie);

}  // namespace lw
