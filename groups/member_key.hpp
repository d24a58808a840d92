#pragma once
// How the page names a member of a group without learning the visitor id,
// which is the member's cookie and so a key to their membership.
#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

// 16 lower-case hex digits derived from the group and the visitor id: the
// same member always gets the same key (also after the group is brought back
// from a copy), and the key tells nothing of the id it came from.
std::string member_key(int64_t group_id, std::string_view uid);

}  // namespace lw
