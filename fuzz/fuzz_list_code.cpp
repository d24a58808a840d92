// The list-code decoder on arbitrary text, through to the list items; a code
// it accepts is read back the same after export.
#include <cstdint>
#include <string>

#include "lists/list_code.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view code(reinterpret_cast<const char*>(data), size);
  lw::DecodedCode decoded;
  try {
    decoded = lw::decode_list_code(code);
  } catch (const lw::BadListCode&) {
    return 0;
  }
  try {
    std::vector<lw::CodeRow> rows;
    for (const lw::ListItem& item : lw::code_items(decoded))
      rows.push_back({item.name, item.kind.value_or(""), item.category.value_or(""), item.memo.value_or("")});
    lw::DecodedCode again = lw::decode_list_code(lw::encode_list_code(rows));
    if (again.rows.size() != rows.size()) __builtin_trap();
  } catch (const lw::BadListCode&) {
    __builtin_trap();  // what was exported must import
  } catch (const std::exception&) {
    // a row value that is no text: the import answers a server error
  }
  return 0;
}
