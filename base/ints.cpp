// Reading a value as an integer.
#include "base/ints.hpp"

#include <unicode/uchar.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/text.hpp"

namespace lw {

std::optional<int64_t> parse_int_text(std::string_view utf8) {
  if (!valid_utf8(utf8)) return std::nullopt;
  std::u32string t = to_u32(trim(utf8));
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == U'+' || t[i] == U'-')) neg = t[i++] == U'-';
  // The magnitude, held back at 2^63 + 1 so that it cannot wrap; anything at
  // or above that saturates whichever the sign.
  constexpr uint64_t CAP = (uint64_t{1} << 63) + 1;
  uint64_t mag = 0;
  bool digit_before = false;  // the previous character was a digit
  size_t digits = 0;
  for (; i < t.size(); ++i) {
    char32_t c = t[i];
    if (c == U'_') {
      // One underscore between two digits, never at either end or doubled.
      if (!digit_before || i + 1 >= t.size()) return std::nullopt;
      digit_before = false;
      continue;
    }
    if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    int d = u_charDigitValue(static_cast<UChar32>(c));
    if (d < 0 || d > 9) return std::nullopt;
    if (mag < CAP) {
      mag = mag * 10 + static_cast<uint64_t>(d);
      if (mag > CAP) mag = CAP;
    }
    digit_before = true;
    ++digits;
  }
  if (digits == 0 || !digit_before) return std::nullopt;
  constexpr uint64_t LIMIT = uint64_t{1} << 63;  // |INT64_MIN|
  if (neg) {
    if (mag >= LIMIT) return std::numeric_limits<int64_t>::min();
    return -static_cast<int64_t>(mag);
  }
  if (mag >= LIMIT) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(mag);
}

int64_t read_int(const Json& v) {
  switch (v.type()) {
    case Json::Type::Int: return v.as_int();
    case Json::Type::Bool: return v.as_bool() ? 1 : 0;
    case Json::Type::Double: {
      double d = v.as_double();
      if (std::isnan(d)) throw std::runtime_error("cannot convert float NaN to integer");
      if (std::isinf(d)) throw std::runtime_error("cannot convert float infinity to integer");
      d = std::trunc(d);
      // 2^63 is exact as a double; -2^63 itself still fits.
      if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
      if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    case Json::Type::String: {
      const std::string& s = v.as_string();  // throws for an unpaired surrogate
      if (auto i = parse_int_text(s)) return *i;
      throw std::runtime_error("invalid literal for int(): '" + s + "'");
    }
    case Json::Type::Null: throw std::runtime_error("cannot read null as an integer");
    case Json::Type::Array: throw std::runtime_error("cannot read an array as an integer");
    case Json::Type::Object: throw std::runtime_error("cannot read an object as an integer");
  }
  throw std::runtime_error("cannot read the value as an integer");
}

int64_t read_int_member(const Json& obj, std::string_view key, int64_t absent) {
  const Json* m = obj.get(key);
  return m ? read_int(*m) : absent;
}

}  // namespace lw
