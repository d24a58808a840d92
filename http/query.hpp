#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

// Query parameters: the first value of each name; pairs with empty values
// dropped; "+" is a blank; percent escapes decoded as UTF-8 with U+FFFD for
// invalid sequences.
class Query {
 public:
  Query() = default;
  explicit Query(std::string_view qs);
  // The first value of name, or def.
  std::string get(std::string_view name, std::string_view def = "") const;
  bool has(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Percent-decoding as UTF-8 (invalid sequences become U+FFFD); plus_blank
// turns "+" into a blank first.
std::string percent_decode(std::string_view s, bool plus_blank);

}  // namespace lw
