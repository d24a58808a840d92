// The JSON reader: RFC 8259 grammar, plus the literals NaN, Infinity and
// -Infinity. The input is already known to be valid UTF-8, so raw bytes of a
// string are copied unchanged; only escapes are decoded.
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/json.hpp"
#include "base/text.hpp"

namespace lw {
namespace {

// Deeper nesting than this is refused, so that hostile bodies cannot exhaust
// the stack of a request thread.
constexpr int MAX_DEPTH = 200;

// Parses one JSON text in a single pass by recursive descent and builds the Json tree as it goes.
// The methods share one cursor, pos_: each parsing method is entered with it on the first
// character of its construct and leaves it just past the last. document() starts value(), which
// picks a method by that first character; object() and array() call value() again for what they
// hold, one level deeper. Errors are thrown where they are found, so no partial result is
// returned.
class Reader {
 public:
  Reader(std::string_view text, size_t max_values) : s_(text), values_left_(max_values) {}

  Json document() {
    skip_ws();
    if (pos_ >= s_.size()) fail(s_.empty() ? "empty text" : "no value in text");
    Json v = value(0);
    assert(pos_ <= s_.size());  // every step stops at the end of the text
    skip_ws();
    if (pos_ < s_.size()) fail("extra data after the value");
    return v;
  }

 private:
  // The offset is the cursor's byte position at the moment of the call, so code that has already
  // stepped past the culprit moves back first, as the default case in string() does.
  [[noreturn]] void fail(const std::string& what) const {
    throw JsonSyntaxError(what + " at offset " + std::to_string(pos_));
  }

  void skip_ws() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // Near the end of the text substr gives a shorter piece, which cannot equal the word, so no
  // length check is needed. The cursor moves only on a match.
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Json value(int depth) {
    if (pos_ >= s_.size()) fail("unexpected end of text");
    // Scalars and containers each take one from the budget, member names take none: [1, 2] uses
    // three. With a budget of three, the fourth value finds zero and throws.
    if (values_left_-- == 0) throw JsonTooLarge("more values than a body may hold");
    char c = s_[pos_];
    switch (c) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': {
        bool lone = false;
        std::string str = string(lone);
        return Json::raw_string(std::move(str), lone);
      }
      case 't':
        if (literal("true")) return Json(true);
        break;
      case 'f':
        if (literal("false")) return Json(false);
        break;
      case 'n':
        if (literal("null")) return Json();
        break;
      case 'N':
        if (literal("NaN")) return Json(std::numeric_limits<double>::quiet_NaN());
        break;
      case 'I':
        if (literal("Infinity")) return Json(std::numeric_limits<double>::infinity());
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        break;
    }
    fail("expecting a value");
  }

  Json object(int depth) {
    // document() starts at depth 0 and each container adds one, so 200 nested brackets pass and
    // the 201st is refused before it recurses.
    if (depth > MAX_DEPTH) fail("nesting too deep");
    assert(s_[pos_] == '{');
    ++pos_;
    JsonObject members;
    // Where each key sits, so that a repeated key replaces the earlier value
    // in its place without a quadratic search.
    std::unordered_map<std::string, size_t> where;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return Json(std::move(members));
    }
    for (;;) {
      skip_ws();
      // Only the check before the loop accepts a closing brace in place of a member, so {"a": 1,}
      // fails here after its comma.
      if (pos_ >= s_.size() || s_[pos_] != '"') fail("expecting a member name in double quotes");
      bool lone = false;
      std::string key = string(lone);
      skip_ws();
      if (pos_ >= s_.size() || s_[pos_] != ':') fail("expecting ':' after a member name");
      ++pos_;
      skip_ws();
      Json v = value(depth);
      // The map takes a copy of the key, which leaves key intact for the move into members. The
      // stored index is the size before the append: {"a": 1, "b": 2, "a": 3} ends as a = 3, b = 2.
      auto [it, fresh] = where.try_emplace(key, members.size());
      if (fresh)
        members.emplace_back(std::move(key), std::move(v));
      else
        members[it->second].second = std::move(v);
      skip_ws();
      if (pos_ >= s_.size()) fail("unexpected end of text in an object");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return Json(std::move(members));
      }
      fail("expecting ',' or '}' in an object");
    }
  }

  Json array(int depth) {
    if (depth > MAX_DEPTH) fail("nesting too deep");
    assert(s_[pos_] == '[');
    ++pos_;
    JsonArray items;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return Json(std::move(items));
    }
    for (;;) {
      skip_ws();
      // A ']' straight after a comma reaches value() and is refused there, so [1,] is an error.
      items.push_back(value(depth));
      skip_ws();
      if (pos_ >= s_.size()) fail("unexpected end of text in an array");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return Json(std::move(items));
      }
      fail("expecting ',' or ']' in an array");
    }
  }

  int hex4() {
    if (pos_ + 4 > s_.size()) fail("truncated \\u escape");
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_ + i];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        fail("invalid \\u escape");
      v = v * 16 + d;
    }
    // Moved only once all four digits have proved valid, so an error points at the first digit.
    pos_ += 4;
    return v;
  }

  // A string literal starting at the opening quote. A surrogate escape that
  // has no partner is kept as its three-byte form and reported through lone.
  std::string string(bool& lone) {
    assert(s_[pos_] == '"');
    ++pos_;
    std::string out;
    for (;;) {
      size_t run = pos_;
      while (pos_ < s_.size()) {
        // A plain char may be signed; the bytes of multi-byte characters would then be negative
        // and pass for control characters.
        unsigned char c = static_cast<unsigned char>(s_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      out.append(s_.substr(run, pos_ - run));
      if (pos_ >= s_.size()) fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) fail("control character in a string");
      // backslash
      ++pos_;
      if (pos_ >= s_.size()) fail("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t cp = static_cast<char32_t>(hex4());
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
            size_t back = pos_;
            pos_ += 2;
            char32_t low = static_cast<char32_t>(hex4());
            if (low >= 0xDC00 && low <= 0xDFFF)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              pos_ = back;  // the next escape stands on its own
          }
          // Holds for a high half without a partner and for a low half on its own; a joined pair
          // is at least 0x10000. The flag is not reset, so one such escape marks the whole string.
          if (cp >= 0xD800 && cp <= 0xDFFF) lone = true;
          append_utf8(out, cp);
          break;
        }
        default: --pos_; fail("invalid escape in a string");
      }
    }
  }

  Json number() {
    size_t start = pos_;
    bool neg = false;
    if (s_[pos_] == '-') {
      neg = true;
      ++pos_;
      if (literal("Infinity")) return Json(-std::numeric_limits<double>::infinity());
    }
    if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') fail("invalid number");
    size_t int_start = pos_;
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    size_t int_end = pos_;
    bool integral = true;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      integral = false;
      ++pos_;
      size_t f = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      if (pos_ == f) fail("invalid number");
    }
    long long exp10 = 0;
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      bool eneg = false;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) eneg = s_[pos_++] == '-';
      size_t e = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
        // Stops growing at ten digits, at most 9999999999, so a long exponent cannot overflow; the
        // remaining digits are still consumed.
        if (exp10 < 1000000000) exp10 = exp10 * 10 + (s_[pos_] - '0');
        ++pos_;
      }
      if (pos_ == e) fail("invalid number");
      if (eneg) exp10 = -exp10;
    }
    // A leading zero followed by more digits ("01") is no JSON number; the
    // caller sees the digit as extra data after the value.
    std::string_view text = s_.substr(start, pos_ - start);
    // Only text without a fraction or exponent can become an integer: 1e2 is a double. An integer
    // outside int64_t, such as 9223372036854775808, falls through to the double conversion.
    if (integral) {
      int64_t i = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), i);
      if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return Json(i);
    }
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
      // Too large gives infinity and too small gives zero, as with strtod.
      // Which one: the decimal magnitude from the first non-zero digit.
      long long mag = exp10;
      // For 1e400 one integer digit counts from the first non-zero one, so mag is 400 + 1 = 401
      // and the result is infinity.
      size_t first = int_start;
      while (first < int_end && s_[first] == '0') ++first;
      if (first < int_end) {
        mag += static_cast<long long>(int_end - first);
      } else {
        // An out-of-range number has a non-zero digit, so with a zero integer part there must be a
        // fraction, and that digit ends the loop. 0.001e-400 gives -400 - 2 = -402, hence zero.
        size_t f = int_end + 1;  // after '.'
        while (f < s_.size() && s_[f] == '0') ++f, --mag;
      }
      d = mag > 0 ? std::numeric_limits<double>::infinity() : 0.0;
      if (neg) d = -d;
    } else if (r.ec != std::errc()) {
      fail("invalid number");
    }
    return Json(d);
  }

  std::string_view s_;
  // Never passes s_.size(), which keeps every substr(pos_, ...) from throwing.
  size_t pos_ = 0;
  size_t values_left_;
};

}  // namespace

Json parse_json(std::string_view text, size_t max_values) { return Reader(text, max_values).document(); }

}  // namespace lw
