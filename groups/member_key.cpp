/*
 * Hashes the group id with the uid, so one uid's keys differ between groups.
 */
#include "groups/member_key.hpp"

#include "base/hash.hpp"

namespace lw {

std::string member_key(int64_t group_id, std::string_view uid) {
  std::string seed = "member:" + std::to_string(group_id) + ":";
  seed += uid;
  return sha256_hex(seed).substr(0, 16);
}

}  // namespace lw
