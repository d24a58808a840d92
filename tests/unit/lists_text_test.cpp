// Text uploads: decoding, the delimiter guess and the record reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lists/decode_text.hpp"
#include "lists/delimited.hpp"
#include "lists/read_error.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(DecodeText, FirstDecodingThatSucceeds) {
  struct Case {
    const char* what;
    std::string bytes, want;
  };
  const std::vector<Case> cases = {
      {"UTF-8", "김밥,식사", "김밥,식사"},
      {"one byte-order mark dropped", "\xEF\xBB\xBF김밥", "김밥"},
      {"only one of two marks dropped",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       "\xEF\xBB\xBF"
       "a"},
      {"empty", "", ""},
      {"CP949 (EUC-KR range)", "\xB1\xE8\xB9\xE4", "김밥"},
      {"CP949 beyond EUC-KR", "\x8C\x63", "똠"},
      {"UTF-16LE with mark", std::string("\xFF\xFE\x40\xAE\x25\xBC", 6), "김밥"},
      {"UTF-16BE with mark", std::string("\xFE\xFF\xAE\x40\xBC\x25", 6), "김밥"},
      {"UTF-16 without mark is little-endian", std::string("\x40\xAE\x25\xBC", 4), "김밥"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"ASCII UTF-16 without mark is valid UTF-8, NULs kept", std::string("a\0b\0", 4), std::string("a\0b\0", 4)},
      {"odd length, no CP949: UTF-8 with replacement", "\xFF\xFE\x41",
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"},
      {"replacement keeps a leading mark", "\xEF\xBB\xBF\xFF\xFF", "\xEF\xBB\xBF\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_text(c.bytes), c.want);
  }
}

TEST(DecodeText, StrictSteps) {
  // CP949 refuses lone lead bytes, the unassigned bytes 80 and FF and the
  // user-defined rows that converters map into the private use area.
  EXPECT_EQ(decode_cp949("\xB1\xE8"), "김");
  for (std::string bad : {"\xB1", "\x80", "\xFF", "\xC9\xA1", "\xFE\xA1", "\xB1\x20"})
    EXPECT_EQ(decode_cp949(bad), std::nullopt) << testing::PrintToString(bad);

  EXPECT_EQ(decode_utf16(std::string("\xFF\xFE", 2)), "");
  for (std::string bad : {std::string("a", 1), std::string("\x00\xD8", 2), std::string("\x00\xDC\x41\x00", 4),
                          std::string("\x00\xD8\x41\x00", 4)})
    EXPECT_EQ(decode_utf16(bad), std::nullopt) << testing::PrintToString(bad);

  // One U+FFFD per maximal broken sequence, as Unicode decoders do.
  const std::string R = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> lossy = {
      {"\xE2\x82"
       "a",
       R + "a"},                            // a truncated three-byte sequence is one
      {"\xC0\xAF", R + R},                  // overlong: each byte
      {"\xED\xA0\x80", R + R + R},          // a surrogate: each byte
      {"\xF0\x9F\x98", R},                  // truncated at the end
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {"a\x80"
       "b",
       "a" + R + "b"},
  };
  for (const auto& [in, want] : lossy) EXPECT_EQ(decode_utf8_lossy(in), want) << testing::PrintToString(in);
}

TEST(Delimiter, ChosenFromTheFirstLine) {
  struct Case {
    std::string text;
    char want;
  };
  const std::vector<Case> cases = {
      {"a\tb,c\n", '\t'},           // one tab, one comma: the tab
      {"a;b;c,d\n", ';'},           // two semicolons, one comma
      {"a;b,c\n", ','},             // a tie of semicolon and comma: the comma
      {"a\tb;c;d\n", ';'},          // fewer tabs than semicolons
      {"a\tb\tc;d;e,f,g", '\t'},    // a tie of tabs and the others: the tab
      {"김밥천국\n스타벅스", ','},  // a name alone
      {"", ','},
      {"  \t \n", ','},          // only white space: an empty first line
      {"\na\tb\n", ','},         // an empty first line
      {"제목\na\tb\tc\n", ','},  // a title line decides
      {"a\rb\tc", ','},          // CR ends the first line
      {"a\x0b"
       "b\tc",
       ','},  // so do VT, FF, FS, GS, RS, NEL, LS and PS
      {"a\x1e"
       "b\tc",
       ','},
      {"a\xC2\x85"
       "b\tc",
       ','},
      {"a\xE2\x80\xA9"
       "b\tc",
       ','},
      {"a\x1f"
       "b\tc",
       '\t'},  // US is no line boundary
  };
  for (const auto& c : cases) EXPECT_EQ(choose_delimiter(c.text), c.want) << testing::PrintToString(c.text);
}

TEST(DelimitedReader, Records) {
  struct Case {
    const char* what;
    std::string text;
    char delim;
    Rows want;
  };
  const std::vector<Case> cases = {
      {"LF and CR LF line ends, final line without one", "a,b\r\nc\nd", ',', {{"a", "b"}, {"c"}, {"d"}}},
      {"a trailing line end adds no row", "a\n", ',', {{"a"}}},
      {"empty lines are rows without cells", "\na\n\r\n\nb", ',', {{}, {"a"}, {}, {}, {"b"}}},
      {"empty fields", ",a,\n,", ',', {{"", "a", ""}, {"", ""}}},
      {"blanks belong to the field", " a , b ", ',', {{" a ", " b "}}},
      {"quoted field with delimiter, doubled quotes, LF and CR",
       "\"a,\"\"b\"\"\nc\rd\",e",
       ',',
       {{"a,\"b\"\nc\rd", "e"}}},
      {"text after the closing quote joins the field", "\"ab\"cd\"e,f", ',', {{"abcd\"e", "f"}}},
      {"a quote not at the start is ordinary", "a\"b\",c", ',', {{"a\"b\"", "c"}}},
      {"an unclosed quote runs to the end", "x,\"a\nb,c", ',', {{"x", "a\nb,c"}}},
      {"empty quoted field", "\"\",a", ',', {{"", "a"}}},
      {"several CRs before LF, and a final CR", "a\r\r\nb\r", ',', {{"a"}, {"b"}}},
      {"a closing quote before CR LF", "\"a\"\r\nb", ',', {{"a"}, {"b"}}},
      {"other boundaries are ordinary characters",
       "a\x0b"
       "b\xE2\x80\xA8"
       "c",
       ',',
       {{"a\x0b"
         "b\xE2\x80\xA8"
         "c"}}},
      {"NUL is ordinary", std::string("a\0b,c", 5), ',', {{std::string("a\0b", 3), "c"}}},
      {"tab delimiter keeps commas", "a,b\tc", '\t', {{"a,b", "c"}}},
      {"semicolon delimiter", "a;b;\"c;d\"", ';', {{"a", "b", "c;d"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_delimited(c.text, c.delim), c.want);
  }
}

TEST(DelimitedReader, Failures) {
  for (std::string bad : {"a\rb", "a\r\rb", "\rb", "\"a\"\rb", "a,\rb"})
    EXPECT_THROW(read_delimited(bad, ','), ReadError) << testing::PrintToString(bad);

  // The field limit counts characters, not bytes, in quoted fields too.
  std::string at_limit(FIELD_LIMIT, 'x');
  EXPECT_EQ(read_delimited(at_limit + ",y", ',')[0][0].size(), FIELD_LIMIT);
  EXPECT_THROW(read_delimited(at_limit + "x", ','), ReadError);
  EXPECT_THROW(read_delimited("\"" + at_limit + "x\"", ','), ReadError);
  std::string korean;
  for (size_t i = 0; i < FIELD_LIMIT; ++i) korean += "가";
  EXPECT_EQ(read_delimited(korean, ',').size(), 1u);
  EXPECT_THROW(read_delimited(korean + "가", ','), ReadError);
}

}  // namespace
}  // namespace lw
