#pragma once
// Writing JSON straight into a text, for replies built from database rows
// without a tree of values in between. The bytes are those of to_json for
// the same members in the same order: ", " between items, ": " after keys,
// the same escaping.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace lw {

class JsonOut {
 public:
  explicit JsonOut(std::string& out) : out_(out) {}

  // Objects and arrays; a member's key comes first with key(). Nesting is
  // bounded by the depth a reply has (at most 32 levels). Keys are member
  // names of this program's own (ASCII letters, digits and underscores):
  // they are written as they are, never escaped.
  JsonOut& open_object() { return open('{'); }
  JsonOut& close_object() { return close('}'); }
  JsonOut& open_array() { return open('['); }
  JsonOut& close_array() { return close(']'); }
  JsonOut& key(std::string_view k);

  JsonOut& text(std::string_view s);
  JsonOut& number(int64_t n);
  JsonOut& boolean(bool b);
  JsonOut& null();
  // A value written as to_json writes it.
  JsonOut& value(const Json& v);
  // A whole member: key(k) then text(s), number(n) and so on.
  JsonOut& member(std::string_view k, std::string_view s) { return key(k).text(s); }
  JsonOut& member(std::string_view k, int64_t n) { return key(k).number(n); }

 private:
  JsonOut& open(char c);
  JsonOut& close(char c);
  void item();  // the separator before an item, unless it follows a key or opens its container

  std::string& out_;
  uint32_t filled_ = 0;  // bit d: the container at depth d has an item already
  int depth_ = 0;
  bool after_key_ = false;
};

}  // namespace lw
