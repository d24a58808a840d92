// Text file decoding: a fixed order of strict decoders, then a lossy one.
#include "lists/decode_text.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <cassert>
#include <memory>
#include <vector>

#include "base/text.hpp"

namespace lw {

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

}  // namespace

std::optional<std::string> decode_cp949(std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open("windows-949", &err));
  if (U_FAILURE(err)) throw std::runtime_error("CP949 변환기를 열 수 없습니다");
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) throw std::runtime_error("CP949 변환기를 설정할 수 없습니다");

  // A double-byte code page never yields more UTF-16 units than bytes.
  std::vector<UChar> units(bytes.size() + 1);
  err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  assert(n >= 0 && static_cast<size_t>(n) <= bytes.size());

  std::string out;
  out.reserve(static_cast<size_t>(n) * 3);
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(units.data(), i, n, c);
    // ICU's table also maps the lone bytes 80 and FF and the user-defined
    // rows (lead bytes C9 and FE) into the private use area; the code page
    // proper leaves them undefined, so a strict reading refuses them.
    if (c == 0x80 || (c >= 0xE000 && c <= 0xF8FF)) return std::nullopt;
    append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

std::optional<std::string> decode_utf16(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  bool big = false;
  size_t i = 0;
  auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (bytes.size() >= 2) {
    if (b(0) == 0xFE && b(1) == 0xFF) {
      big = true;
      i = 2;
    } else if (b(0) == 0xFF && b(1) == 0xFE) {
      i = 2;
    }
  }
  auto unit = [&](size_t k) -> char32_t {
    return big ? (char32_t(b(k)) << 8 | b(k + 1)) : (char32_t(b(k + 1)) << 8 | b(k));
  };
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  while (i < bytes.size()) {
    char32_t u = unit(i);
    i += 2;
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;  // low half without a high half
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i >= bytes.size()) return std::nullopt;
      char32_t lo = unit(i);
      if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
      i += 2;
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
    }
    append_utf8(out, u);
  }
  return out;
}

std::string decode_text(std::string_view bytes) {
  std::string_view body = bytes;
  if (starts_with(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  if (valid_utf8(body)) return std::string(body);
  if (auto text = decode_cp949(bytes)) return *text;
  if (auto text = decode_utf16(bytes)) return *text;
  return decode_utf8_lossy(bytes);
}

}  // namespace lw
