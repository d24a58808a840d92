#pragma once
// Turning the bytes of an uploaded text file into UTF-8 text.
#include <optional>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace lw {

// The first decoding that succeeds: UTF-8 (one leading byte-order mark
// dropped); Windows code page 949, strict; UTF-16, strict (a leading
// byte-order mark picks the byte order and is dropped, little-endian without
// one); and finally UTF-8 with every invalid sequence replaced by U+FFFD.
// Never fails.
std::string decode_text(std::string_view bytes);

// The steps on their own; nullopt when the bytes are not valid in that form.
std::optional<std::string> decode_cp949(std::string_view bytes);
std::optional<std::string> decode_utf16(std::string_view bytes);
// The last step, decode_utf8_lossy, is the text helpers' own (base/text.hpp).

}  // namespace lw
