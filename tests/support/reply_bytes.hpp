#pragma once
// A reply as the bytes a client receives, for the tests of the reply writer.
#include <string>

#include "http/reply.hpp"

namespace lw::test {

// reply_head (http/reply_writer.hpp) and then the body held in memory.
std::string reply_bytes(const Reply& r, const std::string& new_uid);

}  // namespace lw::test
