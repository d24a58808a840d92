// The XLSX reader on arbitrary packages, through to the list items: it may
// refuse a package, but not crash, leak or outgrow its bounds.
#include <cstdint>
#include <string>

#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    auto items = lw::parse_upload("x.xlsx", bytes);
    for (const auto& item : items)
      if (item.name.empty()) __builtin_trap();
  } catch (const lw::ReadError&) {
  } catch (const std::runtime_error&) {  // the library could not be set up (memory)
  }
  return 0;
}
