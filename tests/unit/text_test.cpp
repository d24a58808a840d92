/*
 * Pins down the text helpers on raw byte strings and code points: which characters are spaces,
 * which bytes are valid UTF-8, how bad bytes are replaced, and how text is trimmed, cut,
 * case-mapped and hex-printed. Most tests walk a table of inputs with expected results, and the
 * trace or message names the failing row. The UTF-8 tests lean on each other: validation defines
 * what is well formed, and the decoders must turn anything else into text that passes it. No state
 * is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"

namespace lw {
namespace {

TEST(TextSpace, TheSet) {
  // U+001C to U+001F count as spaces here, although Unicode's White_Space property leaves them
  // out.
  const char32_t spaces[] = {0x09, 0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,  0x85,
                             0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // The cast makes the stream print a number; a char32_t is not printable as a character on a
  // narrow stream.
  for (char32_t c : spaces) EXPECT_TRUE(is_space(c)) << std::hex << static_cast<uint32_t>(c);
  // Mostly the direct neighbours of the accepted ranges, to catch off-by-one bounds, plus
  // invisible characters such as U+200B and U+FEFF that are not spaces.
  const char32_t others[] = {0x00,   0x08,   0x0E,   0x1B,   0x21,   0x84,   0x86,   0x9F,   0xA1,   0x167F,
                             0x180E, 0x1FFF, 0x200B, 0x200C, 0x2027, 0x202A, 0x2060, 0x3001, 0xFEFF, U'가'};
  for (char32_t c : others) EXPECT_FALSE(is_space(c)) << std::hex << static_cast<uint32_t>(c);
}

// Limits are tested from both sides: F4 8F BF BF passes, F4 90 80 80 fails. C1 BF would decode to
// U+007F, which fits in one byte, so it is overlong.
TEST(TextUtf8, StrictValidation) {
  struct Case {
    std::string s;
    bool ok;
  } cases[] = {
      {"", true},
      {"abc", true},
      {"é한😀", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\xEF\xBB\xBF", true},      // U+FEFF is a character like any other
      {"\x80", false},             // stray continuation
      {"\xC0\xAF", false},         // overlong '/'
      {"\xC1\xBF", false},
      {"\xE0\x80\xAF", false},      // overlong
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xED\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE2\x82", false},  // truncated
      {"a\xC3", false},
      {"\xE2\x82"
       "A",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(valid_utf8(c.s), c.ok);
  }
}

// The lossy decoder and the code-point reader replace exactly the same bytes,
// and valid text (a byte-order mark included) passes through unchanged.
TEST(TextUtf8, LossyDecoderMatchesCodePointReading) {
  // The explicit length 6 keeps the NUL inside the string. Literals are split after \x82 because a
  // hex escape would otherwise swallow the following A.
  for (std::string in : {std::string("\xE2\x82"
                                     "A"),
                         std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("\xF0\x9F\x98"),
                         std::string("\xFFx\x80"), std::string("\xF4\x90\x80\x80"), std::string("a\0b\xE0\x80\x80", 6),
                         std::string("\xF0\x90\x80"
                                     "\xE2\x82\xAC"),
                         std::string("\xEF\xBB\xBF한\xC2"), std::string("plain")}) {
    SCOPED_TRACE(testing::PrintToString(in));
    std::string out = decode_utf8_lossy(in);
    EXPECT_EQ(out, to_utf8(to_u32(in)));
    EXPECT_TRUE(valid_utf8(out));
  }
  for (std::string ok : {"", "a한😀",
                         "\xEF\xBB\xBF"
                         "BOM"})
    EXPECT_EQ(decode_utf8_lossy(ok), ok);
}

TEST(TextUtf8, DecodeWithReplacementAndEncode) {
  EXPECT_EQ(to_u32("a한😀"), std::u32string(U"a한😀"));
  // Each maximal invalid sequence becomes one U+FFFD.
  EXPECT_EQ(to_u32("\xE2\x82"
                   "A"),
            std::u32string(U"\uFFFDA"));
  // C0 can start no sequence, so it and the stray AF are replaced separately.
  EXPECT_EQ(to_u32("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));
  // After ED only 80 to 9F may follow, so A0 does not join it and all three bytes fail singly.
  EXPECT_EQ(to_u32("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"));
  // These three bytes are a proper start of a four-byte character, so they share one replacement.
  EXPECT_EQ(to_u32("\xF0\x9F\x98"), std::u32string(U"\uFFFD"));
  EXPECT_EQ(to_u32("\xFFx\x80"), std::u32string(U"\uFFFDx\uFFFD"));
  EXPECT_EQ(to_utf8(U"a한😀"), "a한😀");
  std::string out;
  append_utf8(out, 0xD800);  // surrogates keep their three-byte form
  // Beyond U+10FFFF there is no encoding to keep, so U+FFFD (EF BF BD) is written instead.
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, "\xED\xA0\x80\xEF\xBF\xBD");
}

TEST(TextCut, TrimAndCutCountCodePoints) {
  struct Case {
    std::string in;
    size_t n;
    std::string trimmed, cut;
  } cases[] = {
      {"  abc  ", 10, "abc", "abc"},
      {"\u3000김밥\u3000", 10, "김밥", "김밥"},                          // ideographic space trims
      {"\u200B김밥\u200B", 10, "\u200B김밥\u200B", "\u200B김밥\u200B"},  // zero width does not
      {"\uFEFF김밥", 10, "\uFEFF김밥", "\uFEFF김밥"},
      {"\t\n\x1c\u0085\u00a0\u2028x\u205f\u202f", 10, "x", "x"},
      {"한국어텍스트", 3, "한국어텍스트", "한국어"},
      {"😀😀😀", 2, "😀😀😀", "😀😀"},
      {" ab cd ", 3, "ab cd", "ab "},  // nothing trimmed after the cut
      {"abc", 0, "abc", ""},
      {"   ", 5, "", ""},
      {"", 5, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim(c.in), c.trimmed);
    // Trimming comes first, so leading spaces do not use up the limit: " ab cd " with 3 becomes
    // "ab cd", then "ab ".
    EXPECT_EQ(trim_cut(c.in, c.n), c.cut);
  }
  EXPECT_EQ(cut("a😀b", 2), "a😀");
  EXPECT_EQ(cp_len(""), 0u);
  EXPECT_EQ(cp_len("a한😀"), 3u);
  // Six code points in 17 bytes: five Hangul syllables of three bytes and a two-byte middle dot.
  EXPECT_EQ(cp_len("디저트·커피"), 6u);
}

// Mapping one code point to one cannot pass: ß grows to SS, İ lowers to two code points, and Σ
// lowers by its position in the word.
TEST(TextCase, FullUnicodeMapping) {
  struct Case {
    std::string in, upper, lower;
  } cases[] = {
      {"abcXYZ", "ABCXYZ", "abcxyz"},
      {"straße", "STRASSE", "straße"},
      {"ÉCOLE é", "ÉCOLE É", "école é"},
      {"İ", "İ", "i\u0307"},  // root locale, not Turkish
      {"ΣΑΣ", "ΣΑΣ", "σας"},  // final sigma
      {"김밥 lw", "김밥 LW", "김밥 lw"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_upper(c.in), c.upper);
    EXPECT_EQ(to_lower(c.in), c.lower);
  }
}

TEST(TextMisc, HexAndAffixes) {
  // The length is given because the first byte is NUL, which would otherwise end the string at
  // once.
  EXPECT_EQ(hex_lower(std::string("\x00\x0f\xab\xff", 4)), "000fabff");
  EXPECT_EQ(hex_lower(""), "");
  EXPECT_TRUE(starts_with("LW2.abc", "LW2."));
  EXPECT_FALSE(starts_with("LW", "LW2."));
  EXPECT_TRUE(ends_with("/api/g/1/upload", "/upload"));
  EXPECT_FALSE(ends_with("upload/", "/upload"));
}

}  // namespace
}  // namespace lw
