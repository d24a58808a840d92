/*
 * Pins down the JSON reader, the writer and the value type between them. parse_json turns text
 * into a Json tree or throws, with one error type for bad syntax and excessive depth and another
 * for too many values. to_json writes a tree back in one fixed form, so many tests compare a round
 * trip with the exact expected bytes. The later tests build and change values directly and check
 * conversions, truth and equality. A string with a lone surrogate can be read and compared, but
 * neither taken as text nor written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json.hpp"

namespace lw {
namespace {

// Reading then writing gives exactly the expected line.
TEST(JsonRoundTrip, WriterBytes) {
  // A number with a fraction or an exponent is a Double and is written so that it reads back as
  // one: 1E2 gives 100.0. Values beyond the range of a double become Infinity or zero and keep
  // their sign: 0.00012e313 is 1.2e309 and gives Infinity, -0.0000123e-325 gives -0.0.
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"a":[1,2.5,"x\u0001"]})", R"({"a": [1, 2.5, "x\u0001"]})"},
      {"[]", "[]"},
      {"{}", "{}"},
      {" [ [ ] , { } ] ", "[[], {}]"},
      {"[null,true,false]", "[null, true, false]"},
      {R"("\u00e9\uD55C\ud83d\ude00")", "\"é한😀\""},
      {"\"é 한 \x7f\"", "\"é 한 \x7f\""},  // raw UTF-8 and DEL pass unescaped
      {R"("\"\\\/\b\f\n\r\t\u001f\u0000")", R"("\"\\/\b\f\n\r\t\u001f\u0000")"},
      {R"(["\u001A"])", R"(["\u001a"])"},  // lower-case hex
      {"[1.0, 100.0, -0.0, 0.1, 1e20, 1E2, 2.5e-3]", "[1.0, 100.0, -0.0, 0.1, 1e+20, 100.0, 0.0025]"},
      {"[-9223372036854775808, 9223372036854775807]", "[-9223372036854775808, 9223372036854775807]"},
      {"[9223372036854775808]", "[9223372036854775808.0]"},  // too big for Int: a Double
      {"[NaN, Infinity, -Infinity, 1e400, -1e400, 1e-400]", "[NaN, Infinity, -Infinity, Infinity, -Infinity, 0.0]"},
      {"[0.00001e-320]", "[0.0]"},
      {"[123456789e305, -0.0000123e-325, 0.00012e313]", "[Infinity, -0.0, Infinity]"},
      {"[5e-324]", "[5e-324]"},
      {R"({"b": 1, "a": 2, "b": 3})", R"({"b": 3, "a": 2})"},  // last wins, first's place
      {R"({"k": {"x": 1}, "k": []})", R"({"k": []})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_json(parse_json(c.in)), c.out);
  }
}

TEST(JsonRead, Types) {
  EXPECT_TRUE(parse_json("0").is_int());
  // Without a fraction or exponent "-0" is an Int, which has no negative zero; "-0.0" stays a
  // Double and keeps its sign.
  EXPECT_TRUE(parse_json("-0").is_int());
  EXPECT_TRUE(parse_json("1.0").is_double());
  EXPECT_TRUE(parse_json("1e2").is_double());
  EXPECT_EQ(parse_json("-12").as_int(), -12);
  EXPECT_TRUE(std::isnan(parse_json("NaN").as_double()));
  EXPECT_EQ(parse_json("-Infinity").as_double(), -std::numeric_limits<double>::infinity());
  Json o = parse_json(R"({"a": "x", "b": null})");
  ASSERT_TRUE(o.is_object());
  // ASSERT and not EXPECT, as the next line dereferences the pointer.
  ASSERT_NE(o.get("a"), nullptr);
  EXPECT_EQ(o.get("a")->as_string(), "x");
  ASSERT_NE(o.get("b"), nullptr);
  // A member that is present but null gives a pointer to a null value; a missing one gives
  // nullptr, so callers can tell the two apart.
  EXPECT_TRUE(o.get("b")->is_null());
  EXPECT_EQ(o.get("c"), nullptr);
  // Asking a value that is no object for a member is no error; it has none.
  EXPECT_EQ(parse_json("[1]").get("a"), nullptr);
}

TEST(JsonRead, SyntaxErrors) {
  // NaN, Infinity and -Infinity are read in just that spelling, so "nan", "-NaN" and "infinity"
  // fail. A form feed, a no-break space and a byte order mark are not JSON white space, and raw
  // control characters inside a string must be escaped.
  const char* bad[] = {
      "",
      " ",
      "{",
      "[",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "{'a':1}",
      "01",
      "-01",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "-",
      "--1",
      "0x10",
      "[1 2]",
      "1 2",
      "nul",
      "True",
      "nan",
      "-NaN",
      "infinity",
      "\"abc",
      "\"a\\x\"",
      "\"\\u12\"",
      "\"\\u12G4\"",
      "\"a\tb\"",
      "\"a\nb\"",
      "\xEF\xBB\xBF{}",
      "[1]x",
      "{}}",
      "\"\\",
      "\x0c"
      "1",
      "\xC2\xA0"
      "1",
  };
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_THROW(parse_json(t), JsonSyntaxError);
  }
  // A NUL byte inside a string (not seen by the C-string form above).
  EXPECT_THROW(parse_json(std::string("\"a\0b\"", 5)), JsonSyntaxError);
  // JSON white space is accepted around tokens.
  EXPECT_EQ(to_json(parse_json(" \t\r\n[ 1 ,\t2 ] \n")), "[1, 2]");
}

TEST(JsonRead, DepthBound) {
  auto nested = [](int n, char open, char close) { return std::string(n, open) + std::string(n, close); };
  EXPECT_NO_THROW(parse_json(nested(200, '[', ']')));
  EXPECT_THROW(parse_json(nested(201, '[', ']')), JsonSyntaxError);
  std::string objs;
  // Each round opens an object inside the last one's member; the "1" added below is the innermost
  // value and adds no level.
  for (int i = 0; i < 200; ++i) objs += "{\"a\":";
  EXPECT_NO_THROW(parse_json(objs + "1" + std::string(200, '}')));
  // One array around 200 objects makes 201 levels: arrays and objects share a single depth count.
  EXPECT_THROW(parse_json("[" + objs + "1" + std::string(200, '}') + "]"), JsonSyntaxError);
  // Far too deep must still be a clean error, not a crashed stack.
  EXPECT_THROW(parse_json(std::string(100000, '[')), JsonSyntaxError);
}

TEST(JsonRead, ValueCountBound) {
  // Every value counts, the containers and object members' values alike.
  auto zeros = [](size_t n) {
    // The text holds n zeros, which makes n + 1 values with the array itself.
    std::string s = "[0";
    for (size_t i = 1; i < n; ++i) s += ",0";
    return s + "]";
  };
  // One zero fewer than the bound plus the array is exactly the bound, which is still accepted.
  EXPECT_EQ(parse_json(zeros(JSON_MAX_VALUES - 1)).as_array().size(), JSON_MAX_VALUES - 1);
  EXPECT_THROW(parse_json(zeros(JSON_MAX_VALUES)), JsonTooLarge);
  // Six values: the outer object, the array, 1, 2, the inner object and null. Member names do not
  // count, so a bound of 6 passes and 5 fails.
  EXPECT_NO_THROW(parse_json("{\"a\": [1, 2], \"b\": {\"c\": null}}", 6));
  EXPECT_THROW(parse_json("{\"a\": [1, 2], \"b\": {\"c\": null}}", 5), JsonTooLarge);
}

TEST(JsonRead, LoneSurrogates) {
  struct Case {
    const char* in;
    std::string bytes;
    bool lone;
  } cases[] = {
      {R"("\ud800")", "\xED\xA0\x80", true},
      {R"("a\udc00b")",
       "a\xED\xB0\x80"
       "b",
       true},
      {R"("\ud800\ud800\udc00")", "\xED\xA0\x80\xF0\x90\x80\x80", true},
      {R"("\ud800x")", "\xED\xA0\x80x", true},
      {R"("\ud800\u0041")",
       "\xED\xA0\x80"
       "A",
       true},
      {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Json v = parse_json(c.in);
    ASSERT_TRUE(v.is_string());
    EXPECT_EQ(v.has_lone_surrogate(), c.lone);
    if (c.lone) {
      EXPECT_THROW(v.as_string(), std::runtime_error);
      EXPECT_THROW(to_json(v), std::runtime_error);
      // The mark is part of the value, so the expected string must be built with it and not from
      // the bytes alone.
      EXPECT_EQ(v, Json::raw_string(c.bytes, true));
      EXPECT_TRUE(v.is_set());
    } else {
      EXPECT_EQ(v.as_string(), c.bytes);
    }
  }
  // A lone surrogate in a member name: reading works, writing fails.
  Json o = parse_json(R"({"\udc00": 1, "ok": 2})");
  EXPECT_EQ(o.get("ok")->as_int(), 2);
  EXPECT_THROW(to_json(o), std::runtime_error);
}

TEST(JsonValue, SetPushAndIsSet) {
  // A null value becomes an object on the first set and an array on the first push.
  Json o;
  o.set("ok", true);
  o.set("n", 1);
  o.set("ok", false);  // replaced in place
  EXPECT_EQ(to_json(o), R"({"ok": false, "n": 1})");
  Json a;
  a.push(1);
  // The inner push has already added "x" to the array when the outer one, called on that string,
  // throws; hence [1, "x"] below.
  EXPECT_THROW(a.push("x").push(2), std::logic_error);  // push gives the new element
  EXPECT_EQ(to_json(a), "[1, \"x\"]");
  // Only a null turns into a container; a number or a string that is already there is not
  // overwritten.
  EXPECT_THROW(Json(1).set("a", 1), std::logic_error);
  EXPECT_THROW(Json("s").push(1), std::logic_error);

  // Unset are null, false, zero of either number type, and an empty string, array or object.
  // Contents are not looked into, so [0] and " " are set, and NaN is set because it does not equal
  // zero.
  struct Case {
    const char* in;
    bool set;
  } cases[] = {
      {"true", true}, {"false", false}, {"0", false},  {"-0.0", false},     {"0.0", false},
      {"2", true},    {"0.5", true},    {"NaN", true}, {"\"\"", false},     {"\" \"", true},
      {"[]", false},  {"[0]", true},    {"{}", false}, {"{\"a\":0}", true}, {"null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_json(c.in).is_set(), c.set);
  }
  EXPECT_FALSE(Json().is_set());
}

TEST(JsonValue, EqualityAndBuiltValues) {
  EXPECT_EQ(parse_json(R"({"a": [1, "x"]})"), Json(JsonObject{{"a", Json(JsonArray{Json(1), Json("x")})}}));
  // Equality compares the type along with the number, and the order of members counts as well.
  EXPECT_FALSE(Json(1) == Json(1.0));
  EXPECT_FALSE(Json(std::nan("")) == Json(std::nan("")));
  EXPECT_FALSE(parse_json(R"({"a":1,"b":2})") == parse_json(R"({"b":2,"a":1})"));
  Json built(JsonObject{
      {"t", Json("라들휠")}, {"d", Json(3.0)}, {"n", Json(nullptr)}, {"i", Json(int64_t{-5})}, {"u", Json(7u)}});
  EXPECT_EQ(to_json(built), R"({"t": "라들휠", "d": 3.0, "n": null, "i": -5, "u": 7})");
  // The string is appended, quotes included, to what the buffer already holds.
  std::string out = "x=";
  write_json_string(out, "a\"b");
  EXPECT_EQ(out, R"(x="a\"b")");
}

// A value holds exactly one thing: giving it another replaces the old one, and
// the accessors of the other types read as empty.
TEST(JsonValue, HoldsOneThing) {
  static_assert(sizeof(Json) <= 48, "a JSON value is one alternative and its tag");
  Json v = parse_json(R"({"a": [1, 2]})");
  v = Json("text");
  // The const reference picks the const accessors, which give an empty container when the type
  // does not fit. On the non-const v the same calls throw, as checked further down.
  const Json& text = v;
  EXPECT_EQ(text.type(), Json::Type::String);
  EXPECT_TRUE(text.as_object().empty());
  EXPECT_TRUE(text.as_array().empty());
  EXPECT_EQ(text.get("a"), nullptr);
  EXPECT_EQ(v.as_int(), 0);
  // Booleans and integers read as each other, but a number is not turned into text.
  EXPECT_EQ(Json(true).as_int(), 1);
  EXPECT_TRUE(Json(5).as_bool());
  EXPECT_EQ(Json(1).as_string(), "");

  Json n;
  n.as_array().push_back(Json(1));  // a null value becomes the container asked for
  EXPECT_EQ(to_json(n), "[1]");
  Json m;
  m.as_object().emplace_back("k", Json(2));
  EXPECT_EQ(to_json(m), R"({"k": 2})");
  // v still holds "text": asking for a changeable container throws and does not discard the
  // string.
  EXPECT_THROW(v.as_array(), std::logic_error);
  EXPECT_THROW(v.as_object(), std::logic_error);

  Json lone = parse_json(R"("\ud800")");
  EXPECT_TRUE(lone.is_string());
  EXPECT_TRUE(lone.is_set());
  EXPECT_FALSE(lone == Json(std::string("\xED\xA0\x80")));  // bytes, not text
  EXPECT_EQ(lone, parse_json(R"("\ud800")"));
}

}  // namespace
}  // namespace lw
