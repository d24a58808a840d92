// Text helpers: the white-space set, strict UTF-8, code-point counting,
// trimming and cutting, and full Unicode case mapping through ICU.
#include "base/text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cassert>

namespace lw {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at s[i]. Returns the number of bytes taken; ok is
// false for an invalid sequence, in which case the bytes taken are its
// maximal valid prefix (at least one byte), the unit that one U+FFFD
// replaces in the usual replacement practice.
size_t decode_at(std::string_view s, size_t i, char32_t& cp, bool& ok) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  ok = false;
  cp = REPLACEMENT;
  if (b0 < 0x80) {
    ok = true;
    cp = b0;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  char32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) return k;
    unsigned char b = byte(i + k);
    if (b < lo || b > hi) return k;
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (b & 0x3F);
  }
  ok = true;
  cp = value;
  return k;
}

size_t decode(std::string_view s, size_t i, char32_t& cp, bool& ok) {
  assert(i < s.size());
  size_t n = decode_at(s, i, cp, ok);
  assert(n >= 1 && i + n <= s.size());  // progress, and never past the end
  return n;
}

bool is_cont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset just after the first n code points (or the end).
size_t offset_of(std::string_view s, size_t n) {
  size_t i = 0;
  while (i < s.size() && n > 0) {
    char32_t cp;
    bool ok;
    i += decode(s, i, cp, ok);
    --n;
  }
  return i;
}

}  // namespace

bool is_space(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c >= 0x1C && c <= 0x20) return true;
  if (c < 0x85) return false;
  if (c == 0x85 || c == 0xA0 || c == 0x1680) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    bool ok;
    i += decode(s, i, cp, ok);
    if (!ok) return false;
  }
  return true;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    bool ok;
    i += decode(utf8, i, cp, ok);
    out += cp;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates are written in their three-byte form: the JSON reader keeps
  // unpaired surrogate escapes that way (and marks the text).
  if (c > 0x10FFFF) c = REPLACEMENT;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

// The code points, invalid sequences already replaced, written back.
std::string decode_utf8_lossy(std::string_view bytes) { return to_utf8(to_u32(bytes)); }

size_t cp_len(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8)
    if (!is_cont(c)) ++n;
  return n;
}

std::string trim(std::string_view utf8) {
  size_t begin = 0;
  while (begin < utf8.size()) {
    char32_t cp;
    bool ok;
    size_t len = decode(utf8, begin, cp, ok);
    if (!ok || !is_space(cp)) break;
    begin += len;
  }
  size_t end = utf8.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && is_cont(utf8[start])) --start;
    char32_t cp;
    bool ok;
    size_t len = decode(utf8, start, cp, ok);
    if (!ok || start + len != end || !is_space(cp)) break;
    end = start;
  }
  return std::string(utf8.substr(begin, end - begin));
}

std::string cut(std::string_view utf8, size_t n) { return std::string(utf8.substr(0, offset_of(utf8, n))); }

std::string trim_cut(std::string_view utf8, size_t n) { return cut(trim(utf8), n); }

std::string to_upper(std::string_view utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

std::string to_lower(std::string_view utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    out += HEX[c >> 4];
    out += HEX[c & 15];
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

}  // namespace lw
