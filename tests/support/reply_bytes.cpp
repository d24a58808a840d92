/*
 * Puts the head from the program's own reply_head directly before the body.
 */
#include "tests/support/reply_bytes.hpp"

#include "http/reply_writer.hpp"

namespace lw::test {

std::string reply_bytes(const Reply& r, const std::string& new_uid) { return reply_head(r, new_uid) + r.body; }

}  // namespace lw::test
