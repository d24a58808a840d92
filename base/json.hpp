#pragma once
// JSON value with ordered object members, plus the reader and writer.
//
// Reader: strict UTF-8 text in, accepts NaN, Infinity and -Infinity, keeps the
// last of duplicate members (at the position of the first), bounds nesting
// depth and the count of values, and keeps strings holding lone surrogate escapes (marked, so that any
// use as text fails later instead of silently writing broken UTF-8).
// Writer: one line, ", " and ": " separators, raw UTF-8, lower-case \u00xx.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace lw {

class Json;
using JsonArray = std::vector<Json>;
using JsonMember = std::pair<std::string, Json>;
using JsonObject = std::vector<JsonMember>;

// Thrown by parse_json for text that is not JSON.
struct JsonSyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Json {
 public:
  enum class Type { Null, Bool, Int, Double, String, Array, Object };

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Json(T i) : v_(static_cast<int64_t>(i)) {}
  Json(double d) : v_(d) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(JsonArray a) : v_(std::move(a)) {}
  Json(JsonObject o) : v_(std::move(o)) {}

  // A string member as read from JSON, possibly holding lone surrogates
  // (stored as WTF-8 bytes).
  static Json raw_string(std::string bytes, bool lone_surrogate);

  Type type() const;
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_int() const { return type() == Type::Int; }
  bool is_double() const { return type() == Type::Double; }
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  // The accessors of another type give the empty value of the asked one
  // (false, 0, "", no items), except that a Bool reads as 0 or 1 through
  // as_int and an Int as its truth through as_bool.
  bool as_bool() const;      // Bool only
  int64_t as_int() const;    // Int only
  double as_double() const;  // Double only
  // The string's UTF-8 text; throws std::runtime_error when it holds a lone
  // surrogate, since such a string cannot be used as text.
  const std::string& as_string() const;
  bool has_lone_surrogate() const { return std::holds_alternative<LoneText>(v_); }
  const JsonArray& as_array() const;
  const JsonObject& as_object() const;
  // The mutable forms turn a null value into an empty array or object first;
  // on any other type they throw std::logic_error.
  JsonArray& as_array();
  JsonObject& as_object();

  // Member lookup on an object; nullptr when absent or when this is no object.
  const Json* get(std::string_view key) const;
  // Sets a member of an object: replaces the value of an existing key in
  // place, else appends. Turns a null value into an empty object first.
  Json& set(std::string_view key, Json value);
  // Appends to an array (a null value becomes an empty array first).
  Json& push(Json value);

  // "Set" in the request sense: true, a non-zero number, or a non-empty text,
  // array or object. NaN counts as set (it is non-zero).
  bool is_set() const;

  bool operator==(const Json& o) const;

 private:
  // A string read with an unpaired surrogate escape: its bytes are WTF-8, not
  // text, so it is kept apart from std::string to make every use as text fail.
  struct LoneText {
    std::string bytes;
    bool operator==(const LoneText&) const = default;
  };
  // One alternative per Type, in the order of Type (the String type has two:
  // text, and bytes holding a lone surrogate).
  std::variant<std::monostate, bool, int64_t, double, std::string, JsonArray, JsonObject, LoneText> v_;
};

// Thrown by parse_json for a text of more values than it may build.
struct JsonTooLarge : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The values one text may make the reader build (every number, string,
// array and object counts one). A value costs tens of bytes however short
// its text, so "[0,0,...]" would otherwise weigh some twenty times its size.
// A request body needs a handful; a list code of a full list some 15,000.
inline constexpr size_t JSON_MAX_VALUES = 1u << 16;

// Parses a whole JSON text (leading and trailing JSON white space allowed).
// The input must already be valid UTF-8. Throws JsonSyntaxError, and
// JsonTooLarge once more than max_values values would be built.
Json parse_json(std::string_view text, size_t max_values = JSON_MAX_VALUES);

// Writes the value on one line in the reply form described above.
std::string to_json(const Json& value);
// Appends the JSON string literal for s (with quotes) to out.
void write_json_string(std::string& out, std::string_view s);

}  // namespace lw
