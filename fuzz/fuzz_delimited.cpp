// Text decoding and the delimited reader on arbitrary file bytes, as an
// uploaded CSV or TSV takes them, through to the list items.
#include <cstdint>
#include <string>

#include "base/text.hpp"
#include "lists/decode_text.hpp"
#include "lists/delimited.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = lw::decode_text(bytes);
  if (!lw::valid_utf8(text)) __builtin_trap();  // decoding never fails and always gives UTF-8
  try {
    auto items = lw::parse_upload("x.csv", bytes);
    for (const auto& item : items)
      if (item.name.empty() || lw::cp_len(item.name) > 30) __builtin_trap();
  } catch (const lw::ReadError&) {
  }
  return 0;
}
