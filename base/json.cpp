// The JSON value: construction, member access and comparison.
#include "base/json.hpp"

#include <stdexcept>

namespace lw {

Json Json::raw_string(std::string bytes, bool lone_surrogate) {
  Json j(std::move(bytes));
  j.lone_ = lone_surrogate;
  return j;
}

const std::string& Json::as_string() const {
  // A string read with an unpaired surrogate escape has no UTF-8 form; using
  // it as text must fail loudly rather than pass broken bytes along.
  if (lone_) throw std::runtime_error("text holds an unpaired surrogate");
  return str_;
}

const Json* Json::get(std::string_view key) const {
  if (type_ != Type::Object) return nullptr;
  for (const auto& m : obj_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Json& Json::set(std::string_view key, Json value) {
  if (type_ == Type::Null) type_ = Type::Object;
  if (type_ != Type::Object) throw std::logic_error("set on a JSON value that is no object");
  for (auto& m : obj_) {
    if (m.first == key) {
      m.second = std::move(value);
      return m.second;
    }
  }
  obj_.emplace_back(std::string(key), std::move(value));
  return obj_.back().second;
}

Json& Json::push(Json value) {
  if (type_ == Type::Null) type_ = Type::Array;
  if (type_ != Type::Array) throw std::logic_error("push on a JSON value that is no array");
  arr_.push_back(std::move(value));
  return arr_.back();
}

bool Json::is_set() const {
  switch (type_) {
    case Type::Null: return false;
    case Type::Bool:
    case Type::Int: return int_ != 0;
    case Type::Double: return dbl_ != 0;  // NaN compares unequal to 0, so it counts as set
    case Type::String: return !str_.empty();
    case Type::Array: return !arr_.empty();
    case Type::Object: return !obj_.empty();
  }
  return false;
}

// Values are equal when they have the same type and the same content; an Int
// never equals a Double, and NaN equals nothing (as with double itself).
// Objects compare member by member in order.
bool Json::operator==(const Json& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Null: return true;
    case Type::Bool:
    case Type::Int: return int_ == o.int_;
    case Type::Double: return dbl_ == o.dbl_;
    case Type::String: return lone_ == o.lone_ && str_ == o.str_;
    case Type::Array: return arr_ == o.arr_;
    case Type::Object: return obj_ == o.obj_;
  }
  return false;
}

}  // namespace lw
