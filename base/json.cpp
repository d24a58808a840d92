// The JSON value: construction, member access and comparison.
#include "base/json.hpp"

#include <stdexcept>

namespace lw {

namespace {
const std::string kNoText;
const JsonArray kNoItems;
const JsonObject kNoMembers;
}  // namespace

Json Json::raw_string(std::string bytes, bool lone_surrogate) {
  Json j;
  if (lone_surrogate)
    j.v_ = LoneText{std::move(bytes)};
  else
    j.v_ = std::move(bytes);
  return j;
}

Json::Type Json::type() const {
  switch (v_.index()) {
    case 0: return Type::Null;
    case 1: return Type::Bool;
    case 2: return Type::Int;
    case 3: return Type::Double;
    case 5: return Type::Array;
    case 6: return Type::Object;
    default: return Type::String;  // text, or bytes with a lone surrogate
  }
}

bool Json::as_bool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  if (auto* i = std::get_if<int64_t>(&v_)) return *i != 0;
  return false;
}

int64_t Json::as_int() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  return 0;
}

double Json::as_double() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  return 0;
}

const std::string& Json::as_string() const {
  // A string read with an unpaired surrogate escape has no UTF-8 form; using
  // it as text must fail loudly rather than pass broken bytes along.
  if (has_lone_surrogate()) throw std::runtime_error("짝이 없는 서로게이트 문자가 든 텍스트입니다");
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return kNoText;
}

const JsonArray& Json::as_array() const {
  if (auto* a = std::get_if<JsonArray>(&v_)) return *a;
  return kNoItems;
}

const JsonObject& Json::as_object() const {
  if (auto* o = std::get_if<JsonObject>(&v_)) return *o;
  return kNoMembers;
}

JsonArray& Json::as_array() {
  if (is_null()) v_ = JsonArray{};
  if (auto* a = std::get_if<JsonArray>(&v_)) return *a;
  throw std::logic_error("array access on a JSON value that is no array");
}

JsonObject& Json::as_object() {
  if (is_null()) v_ = JsonObject{};
  if (auto* o = std::get_if<JsonObject>(&v_)) return *o;
  throw std::logic_error("object access on a JSON value that is no object");
}

const Json* Json::get(std::string_view key) const {
  auto* obj = std::get_if<JsonObject>(&v_);
  if (!obj) return nullptr;
  for (const auto& m : *obj)
    if (m.first == key) return &m.second;
  return nullptr;
}

Json& Json::set(std::string_view key, Json value) {
  if (!is_null() && !is_object()) throw std::logic_error("set on a JSON value that is no object");
  JsonObject& obj = as_object();
  for (auto& m : obj) {
    if (m.first == key) {
      m.second = std::move(value);
      return m.second;
    }
  }
  obj.emplace_back(std::string(key), std::move(value));
  return obj.back().second;
}

Json& Json::push(Json value) {
  if (!is_null() && !is_array()) throw std::logic_error("push on a JSON value that is no array");
  JsonArray& arr = as_array();
  arr.push_back(std::move(value));
  return arr.back();
}

bool Json::is_set() const {
  switch (type()) {
    case Type::Null: return false;
    case Type::Bool:
    case Type::Int: return as_int() != 0;
    case Type::Double: return as_double() != 0;  // NaN compares unequal to 0, so it counts as set
    case Type::String:
      if (auto* lone = std::get_if<LoneText>(&v_)) return !lone->bytes.empty();
      return !as_string().empty();
    case Type::Array: return !as_array().empty();
    case Type::Object: return !as_object().empty();
  }
  return false;
}

// Values are equal when they hold the same alternative with the same content;
// an Int never equals a Double, a text never equals lone-surrogate bytes, and
// NaN equals nothing (as with double itself). Objects compare member by member
// in order.
bool Json::operator==(const Json& o) const { return v_ == o.v_; }

}  // namespace lw
