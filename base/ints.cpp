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
      if (std::isnan(d)) throw std::runtime_error("NaN은 정수로 읽을 수 없습니다");
      if (std::isinf(d)) throw std::runtime_error("무한대는 정수로 읽을 수 없습니다");
      d = std::trunc(d);
      // 2^63 is exact as a double; -2^63 itself still fits.
      if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
      if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    case Json::Type::String: {
      const std::string& s = v.as_string();  // throws for an unpaired surrogate
      if (auto i = parse_int_text(s)) return *i;
      // The text is quoted back cut short: the reply names the value, not the whole body.
      throw std::runtime_error("정수로 읽을 수 없는 값입니다: '" + cut(s, 40) + (cp_len(s) > 40 ? "…'" : "'"));
    }
    case Json::Type::Null: throw std::runtime_error("null은 정수로 읽을 수 없습니다");
    case Json::Type::Array: throw std::runtime_error("목록은 정수로 읽을 수 없습니다");
    case Json::Type::Object: throw std::runtime_error("객체는 정수로 읽을 수 없습니다");
  }
  throw std::runtime_error("정수로 읽을 수 없는 값입니다");
}

int64_t read_int_member(const Json& obj, std::string_view key, int64_t absent) {
  const Json* m = obj.get(key);
  return m ? read_int(*m) : absent;
}

}  // namespace lw
