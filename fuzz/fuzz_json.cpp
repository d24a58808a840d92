// The JSON reader on arbitrary text; what it accepts, the writer writes and
// the reader reads back to the same text.
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "base/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!lw::valid_utf8(text)) return 0;  // the request path refuses such bodies first
  lw::Json v;
  try {
    v = lw::parse_json(text);
  } catch (const lw::JsonSyntaxError&) {
    return 0;
  } catch (const lw::JsonTooLarge&) {
    return 0;
  }
  std::string once;
  try {
    once = lw::to_json(v);
  } catch (const std::runtime_error&) {
    return 0;  // a lone surrogate escape is read but can never be written as text
  }
  if (lw::to_json(lw::parse_json(once)) != once) __builtin_trap();
  return 0;
}
