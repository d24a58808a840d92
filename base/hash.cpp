// SHA-256 as hex and constant-time comparison; the digest and the comparison
// themselves are the system's (os.hpp).
#include "base/hash.hpp"

#include "base/os.hpp"
#include "base/text.hpp"

namespace lw {

std::string sha256_hex(std::string_view bytes) { return hex_lower(os::sha256(bytes)); }

bool equal_const_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return os::same_bytes_const_time(a.data(), b.data(), a.size());
}

}  // namespace lw
