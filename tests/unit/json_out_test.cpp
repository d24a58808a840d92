// JsonOut writes the bytes to_json writes for the same values.
#include <gtest/gtest.h>

#include <string>

#include "base/json.hpp"
#include "base/json_out.hpp"

namespace lw {
namespace {

// Writes any value through JsonOut's own calls (not value()), so that the
// separators and nesting are JsonOut's.
void write(JsonOut& out, const Json& v) {
  switch (v.type()) {
    case Json::Type::Null: out.null(); break;
    case Json::Type::Bool: out.boolean(v.as_bool()); break;
    case Json::Type::Int: out.number(v.as_int()); break;
    case Json::Type::String: out.text(v.as_string()); break;
    case Json::Type::Array:
      out.open_array();
      for (const Json& item : v.as_array()) write(out, item);
      out.close_array();
      break;
    case Json::Type::Object:
      out.open_object();
      for (const auto& [k, item] : v.as_object()) {
        // The key goes out before its value, and the recursive call then writes that value,
        // however deeply nested.
        out.key(k);
        write(out, item);
      }
      out.close_object();
      break;
    // A number such as 1.5 has no case above and is left to value().
    default: out.value(v);
  }
}

TEST(JsonOut, WritesWhatToJsonWrites) {
  const char* const cases[] = {
      "{}",
      "[]",
      "[[], {}, [[]], {\"a\": []}]",
      "{\"ok\": true, \"n\": -9223372036854775807, \"s\": \"\\\"q\\\\ \\u0000\\n\\u001f 한\", \"z\": null}",
      "[1, [2, [3, [4, {\"k\": [5, 6]}]]], 7]",
      "{\"a\": {\"b\": {}}, \"c\": [{}, {}], \"d\": false}",
      "{\"x\": 1.5, \"y\": [2.0]}",
  };
  for (const char* text : cases) {
    Json v = parse_json(text);
    std::string out;
    JsonOut w(out);
    write(w, v);
    EXPECT_EQ(out, to_json(v)) << text;
    // Comparing with the source as well means each case must be spelled in the writer's own
    // spacing and escapes, or it fails even when both writers agree.
    EXPECT_EQ(out, text);
  }
}

// Nesting may go 32 deep: the loop's 32 opens succeed and the next one throws. The refused close
// before them must not use up a level or leave the writer unusable.
TEST(JsonOut, RefusesAnUnbalancedOrTooDeepText) {
  std::string out;
  JsonOut w(out);
  EXPECT_THROW(w.close_array(), std::logic_error);
  for (int i = 0; i < 32; ++i) w.open_array();
  EXPECT_THROW(w.open_array(), std::logic_error);
}

}  // namespace
}  // namespace lw
