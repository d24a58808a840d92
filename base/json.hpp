#pragma once
// JSON value with ordered object members, plus the reader and writer.
//
// Reader: strict UTF-8 text in, accepts NaN, Infinity and -Infinity, keeps the
// last of duplicate members (at the position of the first), bounds nesting
// depth, and keeps strings holding lone surrogate escapes (marked, so that any
// use as text fails later instead of silently writing broken UTF-8).
// Writer: one line, ", " and ": " separators, raw UTF-8, lower-case \u00xx.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
  Json(bool b) : type_(Type::Bool), int_(b ? 1 : 0) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Json(T i) : type_(Type::Int), int_(static_cast<int64_t>(i)) {}
  Json(double d) : type_(Type::Double), dbl_(d) {}
  Json(std::string s) : type_(Type::String), str_(std::move(s)) {}
  Json(std::string_view s) : type_(Type::String), str_(s) {}
  Json(const char* s) : type_(Type::String), str_(s) {}
  Json(JsonArray a) : type_(Type::Array), arr_(std::move(a)) {}
  Json(JsonObject o) : type_(Type::Object), obj_(std::move(o)) {}

  // A string member as read from JSON, possibly holding lone surrogates
  // (stored as WTF-8 bytes).
  static Json raw_string(std::string bytes, bool lone_surrogate);

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_bool() const { return type_ == Type::Bool; }
  bool is_int() const { return type_ == Type::Int; }
  bool is_double() const { return type_ == Type::Double; }
  bool is_number() const { return type_ == Type::Int || type_ == Type::Double; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }

  bool as_bool() const { return int_ != 0; }        // Bool only
  int64_t as_int() const { return int_; }           // Int only
  double as_double() const { return dbl_; }         // Double only
  // The string's UTF-8 text; throws std::runtime_error when it holds a lone
  // surrogate, since such a string cannot be used as text.
  const std::string& as_string() const;
  bool has_lone_surrogate() const { return lone_; }
  const JsonArray& as_array() const { return arr_; }
  const JsonObject& as_object() const { return obj_; }
  JsonArray& as_array() { return arr_; }
  JsonObject& as_object() { return obj_; }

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
  Type type_ = Type::Null;
  int64_t int_ = 0;
  double dbl_ = 0;
  bool lone_ = false;
  std::string str_;
  JsonArray arr_;
  JsonObject obj_;
};

// Parses a whole JSON text (leading and trailing JSON white space allowed).
// The input must already be valid UTF-8. Throws JsonSyntaxError.
Json parse_json(std::string_view text);

// Writes the value on one line in the reply form described above.
std::string to_json(const Json& value);
// Appends the JSON string literal for s (with quotes) to out.
void write_json_string(std::string& out, std::string_view s);

}  // namespace lw
