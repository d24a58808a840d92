// A PIN or an address as a request's JSON gives it (see pin_text.hpp).
#include "access/pin_text.hpp"

namespace lw {

std::string number_text(const Json& number) { return to_json(number); }

std::optional<std::string> pin_text(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return value->as_string();
  if (value->is_number()) return number_text(*value);
  return std::nullopt;
}

}  // namespace lw
