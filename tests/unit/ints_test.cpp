/*
 * Checks how text and JSON values become 64-bit integers. parse_int_text answers nullopt for text
 * that is no integer, while read_int and read_int_member throw std::runtime_error, whose message
 * is meant for the user. Finite numbers out of range are not errors: they stop at MAX or MIN.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/ints.hpp"

namespace lw {
namespace {

constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

// An underscore must stand between two digits, so "1_000" is 1000 but "_1", "1_" and "1__0" fail.
// White space is dropped at the ends only, and "9223372036854775808", one above MAX, gives MAX.
TEST(IntsParse, Texts) {
  struct Case {
    std::string in;
    std::optional<int64_t> out;
  } cases[] = {
      {"7", 7},
      {" 7 ", 7},
      {"\u3000\t42\n", 42},
      {"+3", 3},
      {"-0", 0},
      {"-12", -12},
      {"007", 7},
      {"1_000", 1000},
      {"1_2_3", 123},
      {"١٢", 12},    // Arabic-Indic digits
      {"१२३", 123},  // Devanagari
      {"７", 7},     // full-width
      {"-٣_٤", -34},
      {"9223372036854775807", MAX},
      {"9223372036854775808", MAX},
      {"9999999999999999999999", MAX},
      {"-9223372036854775808", MIN},
      {"-99999999999999999999999999", MIN},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"1__0", std::nullopt},
      {"+_1", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\u200B1", std::nullopt},  // not white space
      {"\uFEFF1", std::nullopt},
      {"Ⅻ", std::nullopt},  // a number, but no decimal digit
      {"²", std::nullopt},
      {"\xFF"
       "1",
       std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_int_text(c.in), c.out);
  }
}

// Fractions are cut toward zero, so -4.7 gives -4 and not -5. -9223372036854775808.0 is exactly
// MIN, a value a double can hold.
TEST(IntsRead, Values) {
  struct Case {
    Json in;
    int64_t out;
  } cases[] = {
      {Json(5), 5},    {Json(MIN), MIN},  {Json(4.7), 4},     {Json(-4.7), -4},
      {Json(-0.5), 0}, {Json(1e30), MAX}, {Json(-1e30), MIN}, {Json(-9223372036854775808.0), MIN},
      {Json(true), 1}, {Json(false), 0},  {Json(" 12 "), 12}, {Json("-3"), -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_json(c.in));
    EXPECT_EQ(read_int(c.in), c.out);
  }
  // Infinity is refused although 1e30 is clamped. The last entry begins with a digit but goes on
  // with a lone surrogate escape.
  const Json bad[] = {
      Json(),
      Json(std::numeric_limits<double>::quiet_NaN()),
      Json(std::numeric_limits<double>::infinity()),
      Json(-std::numeric_limits<double>::infinity()),
      Json(JsonArray{Json(1)}),
      Json(JsonObject{}),
      Json("abc"),
      Json(""),
      Json("1.5"),
      parse_json(R"("1\ud800")"),
  };
  for (const auto& v : bad) EXPECT_THROW(read_int(v), std::runtime_error);
  // What follows "서버 오류: " in the reply: Korean, naming the value, a long text cut short.
  const std::string long_text(50, 'x');
  // The 50-character text is quoted as its first 40 characters and an ellipsis.
  const std::vector<std::pair<Json, std::string>> said = {
      {Json("abc"), "정수로 읽을 수 없는 값입니다: 'abc'"},
      {Json("둘"), "정수로 읽을 수 없는 값입니다: '둘'"},
      {Json(long_text), "정수로 읽을 수 없는 값입니다: '" + std::string(40, 'x') + "…'"},
      {Json(), "null은 정수로 읽을 수 없습니다"},
      {Json(JsonArray{Json(1)}), "목록은 정수로 읽을 수 없습니다"},
      {Json(JsonObject{}), "객체는 정수로 읽을 수 없습니다"},
      {Json(std::numeric_limits<double>::quiet_NaN()), "NaN은 정수로 읽을 수 없습니다"},
      {Json(std::numeric_limits<double>::infinity()), "무한대는 정수로 읽을 수 없습니다"},
  };
  for (const auto& [v, text] : said) {
    try {
      read_int(v);
      // Reached only when read_int returns; without it, a value wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
}

// The default of -1 stands in for a missing member only. Members that are present follow
// read_int's rules, so "8" gives 8 and 2.9 gives 2.
TEST(IntsRead, Members) {
  Json body = parse_json(R"({"n": "8", "z": null, "f": 2.9})");
  EXPECT_EQ(read_int_member(body, "n", -1), 8);
  EXPECT_EQ(read_int_member(body, "f", -1), 2);
  EXPECT_EQ(read_int_member(body, "missing", -1), -1);
  EXPECT_THROW(read_int_member(body, "z", -1), std::runtime_error);  // present null is read
}

}  // namespace
}  // namespace lw
