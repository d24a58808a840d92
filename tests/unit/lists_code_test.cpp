// List codes: the written form and the lenient reading of pasted codes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "lists/list_code.hpp"

namespace lw {
namespace {

// Compresses in one go. compressBound gives the largest size the result can need; compress2 takes
// len as the room available and sets it to the bytes written, so the buffer is cut to that
// afterwards.
std::string zlib_of(const std::string& text, int level = 6) {
  uLongf len = compressBound(static_cast<uLong>(text.size()));
  std::string z(len, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), level);
  z.resize(len);
  return z;
}

// A code of any JSON text, the way another writer might make one.
std::string code_of(const std::string& json, const std::string& prefix = "LW2.") {
  // The true asks for the alphabet with "-" and "_", the one written codes use; padding is kept.
  return prefix + base64_encode(zlib_of(json), true);
}

TEST(ListCode, WrittenForm) {
  EXPECT_EQ(rows_json({}), "[]");
  EXPECT_EQ(rows_json({{"A", "meal", "", ""}, {"B", "dessert", "카페", ""}}),
            "[[\"A\", \"meal\", \"\", \"\"], [\"B\", \"dessert\", \"카페\", \"\"]]");
  EXPECT_EQ(rows_json({{"q\"b\\", "\b\f\n\r\t\x01\x1f", "\x7f/", "é"}}),
            "[[\"q\\\"b\\\\\", \"\\b\\f\\n\\r\\t\\u0001\\u001f\", \"\x7f/\", \"é\"]]");

  std::vector<CodeRow> rows{{"김밥천국", "meal", "분식", "참치김밥이 맛있음"}, {"스타벅스", "dessert", "카페", ""}};
  std::string code = encode_list_code(rows);
  ASSERT_EQ(code.substr(0, 4), "LW2.");
  std::string z = base64_decode(code.substr(4));
  EXPECT_EQ(z.substr(0, 2), "\x78\x9C");  // zlib at the default level
  EXPECT_EQ(zlib_inflate(z, 1 << 20), rows_json(rows));
  // Nothing that a URL or a line break would spoil: "-" and "_" stand in for "+" and "/". "=" may
  // still occur as padding.
  EXPECT_EQ(code.find_first_of("+/ \n"), std::string::npos);

  // Round trip through the reader.
  DecodedCode back = decode_list_code(code);
  EXPECT_EQ(back.version, 2);
  auto items = code_items(back);
  // ASSERT, as the lines below index both items.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "김밥천국");
  EXPECT_EQ(items[0].kind, "meal");
  EXPECT_EQ(items[0].category, "분식");
  EXPECT_EQ(items[0].memo, "참치김밥이 맛있음");
  EXPECT_EQ(items[1].kind, "dessert");

  // An empty list still gives a valid code, made from "[]", and reads back as no rows.
  EXPECT_TRUE(decode_list_code(encode_list_code({})).rows.empty());
}

TEST(ListCode, Base64) {
  EXPECT_EQ(base64_encode("", true), "");
  EXPECT_EQ(base64_encode("f", true), "Zg==");
  EXPECT_EQ(base64_encode("fo", true), "Zm8=");
  EXPECT_EQ(base64_encode("foo", true), "Zm9v");
  // The bits 11111011 11111111 split into 62, 63 and, filled up with two zero bits, 60; the
  // alphabets differ in the characters for 62 and 63 alone.
  EXPECT_EQ(base64_encode("\xFB\xFF", true), "-_8=");
  EXPECT_EQ(base64_encode("\xFB\xFF", false), "+/8=");

  // Characters are taken in groups of four, and "=" counts as padding once a group has two or more
  // of them. "Z=m9v" therefore reads as "Zm9v", while "Zg==" ends the data at once.
  const std::vector<std::pair<std::string, std::string>> ok = {
      {"Zm9v", "foo"},      {"-_8=", "\xFB\xFF"},
      {"+/8=", "\xFB\xFF"}, {" Zm\n9v\r\n ", "foo"},  // blanks and line breaks skipped
      {"Z*m%9#v!", "foo"},                            // so is any other stray ASCII
      {"Zg==", "f"},        {"Zg==Zm9v", "f"},        // after complete padding the rest is ignored
      {"Zm8=====", "fo"},   {"Zg=\n=", "f"},
      {"=Zm9v", "foo"},  // "=" where no padding can stand is passed over
      {"Z=m9v", "foo"},     {"", ""},
  };
  for (const auto& [in, want] : ok) EXPECT_EQ(base64_decode(in), want) << in;
  // A group left open is an error: "Zg=" lacks one padding sign, and the last "Z" of "Zm9vZ" has
  // six bits, too few for a byte. Stray characters outside ASCII are refused, not skipped.
  for (std::string bad : {"Zg", "Zm8", "Z", "Zm9vZ", "Zg=", "Zm9v가"})
    EXPECT_THROW(base64_decode(bad), BadListCode) << bad;
}

TEST(ListCode, ZlibStream) {
  std::string z = zlib_of("[[\"a\", \"meal\", \"\", \"\"]]");
  EXPECT_EQ(zlib_inflate(z, 100), "[[\"a\", \"meal\", \"\", \"\"]]");
  // Reading stops at the end of the zlib stream, so what follows it does no harm.
  EXPECT_EQ(zlib_inflate(z + "trailing bytes", 100), "[[\"a\", \"meal\", \"\", \"\"]]");
  EXPECT_EQ(zlib_inflate(zlib_of("x", 9), 100), "x");  // any level reads

  std::string bad_adler = z;
  // The last byte belongs to the Adler-32 checksum. Flipping one bit leaves the compressed data
  // intact, so just the checksum comparison can fail.
  bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
  std::string raw = z.substr(2);  // deflate without the zlib header
  // Dropping three bytes cuts into the four-byte checksum: the text is all there, but the stream
  // is unfinished and must still be refused.
  for (const std::string& bad : {z.substr(0, z.size() - 3), z.substr(0, 2), std::string(), bad_adler, raw})
    EXPECT_THROW(zlib_inflate(bad, 100), BadListCode);
  // The bound on the inflated size.
  EXPECT_THROW(zlib_inflate(zlib_of(std::string(101, 'x')), 100), BadListCode);
  // The bound is inclusive: 100 bytes fit into 100, 101 do not.
  EXPECT_EQ(zlib_inflate(zlib_of(std::string(100, 'x')), 100).size(), 100u);
}

TEST(ListCode, MalformedCodes) {
  const std::string good = code_of("[[\"a\", \"meal\", \"\", \"\"]]");
  std::string no_pad = good;
  while (no_pad.back() == '=') no_pad.pop_back();
  // Without padding to strip, no_pad would equal the good code, and the "padding lost" case would
  // expect a valid code to fail.
  ASSERT_NE(no_pad, good) << "pick rows whose code ends in padding";
  // A version 2 row needs at least four elements, a version 1 row three. The text "abcd" and the
  // object with four members have the right length on purpose: a row must be an array, whatever
  // its size. In the last case the prefix takes the code four characters over LIST_CODE_MAX.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"empty", ""},
      {"shorter than the prefix", "LW2"},
      {"lower-case prefix", "lw2." + good.substr(4)},
      {"unknown version", "LW3." + good.substr(4)},
      {"no full stop", "LW2-" + good.substr(4)},
      {"padding lost", no_pad},
      {"not Base64 of zlib", "LW2.aGVsbG8gd29ybGQ="},
      {"not UTF-8", code_of("[[\"\xFF\", \"meal\", \"\", \"\"]]")},
      {"not JSON", code_of("[[\"a\"")},
      {"a number in place of the array", code_of("3")},
      {"null in place of the array", code_of("null")},
      {"true in place of the array", code_of("true")},
      {"a text in place of the array", code_of("\"abcd\"")},
      {"a number in place of a row", code_of("[1]")},
      {"null in place of a row", code_of("[null]")},
      {"an object in place of a row", code_of("[{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4}]")},
      {"a text in place of a row", code_of("[\"abcd\"]")},
      {"a version 2 row of three", code_of("[[\"a\", \"meal\", \"memo\"]]")},
      {"a version 1 row of two", code_of("[[\"a\", \"meal\"]]", "LW1.")},
      {"one bad row spoils the code", code_of("[[\"a\", \"meal\", \"\", \"\"], [\"b\"]]")},
      {"too long", "LW2." + std::string(LIST_CODE_MAX, 'A')},
  };
  for (const auto& [what, code] : bad) EXPECT_THROW(decode_list_code(code), BadListCode) << what;

  // An inflated payload over the bound.
  std::string big = "[[\"" + std::string(LIST_PAYLOAD_MAX, 'x') + "\", \"meal\", \"\", \"\"]]";
  // The x's alone fill LIST_PAYLOAD_MAX, so the brackets, quotes and other fields take the payload
  // over it.
  EXPECT_THROW(decode_list_code(code_of(big)), BadListCode);
  // Rows of short texts inflate into more values than the reader builds.
  std::string rows = "[[\"a\", \"meal\", \"\", \"\"]";
  // Each row is five values, the array and its four texts; 20001 rows and the outer array make
  // 100006.
  for (int i = 0; i < 20000; ++i) rows += ", [\"a\", \"meal\", \"\", \"\"]";
  EXPECT_THROW(decode_list_code(code_of(rows + "]")), BadListCode);
}

std::string show(const ListItem& it) {
  return it.name + "|" + it.kind.value_or("-") + "|" + it.category.value_or("<none>") + "|" +
         it.memo.value_or("<none>");
}

TEST(ListCode, RowsBecomeItems) {
  struct Case {
    const char* what;
    std::string code;
    std::vector<std::string> want;
  };
  // Unset here means the same values as in Json::is_set. As category or memo they become empty
  // texts, as the kind they leave it absent, and a number or true as the kind becomes "?". A
  // version 1 row has its memo third, so its category comes out empty.
  const std::vector<Case> cases = {
      {"version 1: name, kind, memo; no category",
       code_of("[[\"a\", \"dessert\", \"memo\", \"more\"]]", "LW1."),
       {"a|dessert||memo"}},
      {"version 2: further elements ignored",
       code_of("[[\"a\", \"meal\", \"cat\", \"memo\", 5, null]]"),
       {"a|meal|cat|memo"}},
      {"texts reach the merge untrimmed and uncut", code_of("[[\" a \", \"\", \" c \", \"\"]]"), {" a || c |"}},
      {"unset values as category and memo are empty",
       code_of("[[\"a\", \"meal\", null, false], [\"b\", \"meal\", 0, []], "
               "[\"c\", \"meal\", {}, 0.0]]"),
       {"a|meal||", "b|meal||", "c|meal||"}},
      {"unset values as the kind are no kind",
       code_of("[[\"a\", null, \"\", \"\"], [\"b\", false, \"\", \"\"], "
               "[\"c\", 0, \"\", \"\"], [\"d\", [], \"\", \"\"], [\"e\", {}, \"\", \"\"]]"),
       {"a|-||", "b|-||", "c|-||", "d|-||", "e|-||"}},
      {"a number or true as the kind names no kind code",
       code_of("[[\"a\", 7, \"\", \"\"], [\"b\", true, \"\", \"\"], "
               "[\"c\", 1.5, \"\", \"\"]]"),
       {"a|?||", "b|?||", "c|?||"}},
      {"kind words are not kind codes", code_of("[[\"a\", \"식사\", \"\", \"\"]]"), {"a|식사||"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const auto& it : code_items(decode_list_code(c.code))) got.push_back(show(it));
    EXPECT_EQ(got, c.want);
  }
  // Values of no allowed type are a fault of the data: a server error, not an invalid code.
  for (std::string json :
       {"[[null, \"meal\", \"\", \"\"]]", "[[3, \"meal\", \"\", \"\"]]", "[[\"a\", \"meal\", true, \"\"]]",
        "[[\"a\", \"meal\", \"\", 5]]", "[[\"a\", \"meal\", [1], \"\"]]", "[[\"a\", [\"meal\"], \"\", \"\"]]",
        "[[\"a\", {\"k\": 1}, \"\", \"\"]]", "[[\"\\ud800\", \"meal\", \"\", \"\"]]"}) {
    // Decoded outside the expectation, so that an error at this step is not taken for the expected
    // one. Decoding checks the shape of the rows; code_items is where the types of their values
    // are judged.
    DecodedCode d = decode_list_code(code_of(json));
    EXPECT_THROW(code_items(d), std::runtime_error) << json;
  }
}

}  // namespace
}  // namespace lw
