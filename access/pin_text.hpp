#pragma once
// The text a JSON value of a request gives as a PIN or an address.
#include <optional>
#include <string>

#include "base/json.hpp"

namespace lw {

// The text of a number as the JSON writer puts it ("12", "1.5").
std::string number_text(const Json& number);

// The text a JSON value gives as a PIN or an address: a text as it is, a
// number in its plain form; nullopt for absent, null, true, false, arrays and
// objects. A text holding a lone surrogate throws (it cannot be text).
std::optional<std::string> pin_text(const Json* value);

}  // namespace lw
