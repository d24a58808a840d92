// List codes: writing and the lenient reading of pasted codes.
#include "lists/list_code.hpp"

#include <zlib.h>

#include <cstring>

#include "base/text.hpp"

namespace lw {

std::string rows_json(const std::vector<CodeRow>& rows) {
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r) out += ", ";
    out += '[';
    for (size_t i = 0; i < rows[r].size(); ++i) {
      if (i) out += ", ";
      write_json_string(out, rows[r][i]);
    }
    out += ']';
  }
  out += ']';
  return out;
}

std::string base64_encode(std::string_view bytes, bool url_safe) {
  const char* abc = url_safe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                             : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    out += abc[v >> 18];
    out += abc[v >> 12 & 63];
    out += abc[v >> 6 & 63];
    out += abc[v & 63];
  }
  if (bytes.size() - i == 1) {
    // The missing bytes count as zero bits: for "M" (4D) v is 4D0000, the indexes are 19 and 16,
    // and the result is "TQ==".
    uint32_t v = b(i) << 16;
    out += abc[v >> 18];
    out += abc[v >> 12 & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    uint32_t v = b(i) << 16 | b(i + 1) << 8;
    out += abc[v >> 18];
    out += abc[v >> 12 & 63];
    out += abc[v >> 6 & 63];
    out += '=';
  }
  return out;
}

namespace {

// Takes both alphabets, so a code reads the same whether it was written with + and / or with - and
// _.
int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

// Gathers six bits per data character in acc and puts out a byte as soon as its eight bits are
// there, at the second, third and fourth character of a group: "TWFu" gives "Man". Padding that
// completes a group ends the decoding and what follows is ignored, though the ASCII check has
// already covered the whole text.
std::string base64_decode(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) throw BadListCode("Base64 text holds a character outside ASCII");
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int quad = 0;  // data characters in the current group
  int pads = 0;  // "=" seen since the group's last data character
  for (unsigned char c : text) {
    if (c == '=') {
      // Padding counts only once a group holds two or three characters; it
      // ends the data when it completes the group.
      if (quad >= 2 && quad + ++pads >= 4) return out;
      continue;
    }
    int v = base64_value(c);
    if (v < 0) continue;  // blanks, line breaks and other stray characters
    // An "=" between data characters does not count towards the padding that closes the group.
    pads = 0;
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++quad == 2) {
      out += static_cast<char>(acc >> 4 & 0xFF);
    } else if (quad == 3) {
      // acc holds 18 bits here; after the shift the first byte still stands above the second, and
      // the mask cuts it off.
      out += static_cast<char>(acc >> 2 & 0xFF);
    } else if (quad == 4) {
      out += static_cast<char>(acc & 0xFF);
      quad = 0;
      acc = 0;
    }
  }
  // A last group of two or three characters without padding is refused even though its bytes are
  // already in out.
  if (quad != 0) throw BadListCode("Base64 text ends without its padding");
  return out;
}

// Inflates in pieces of 32 KiB and checks the total before a piece is added, so the result never
// grows beyond limit, however far a small stream expands. The error paths in the loop call
// inflateEnd before they throw, since nothing else frees zlib's state. Bytes after the end of the
// stream are ignored.
std::string zlib_inflate(std::string_view stream, size_t limit) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, 15) != Z_OK) throw std::runtime_error("zlib을 준비할 수 없습니다");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  char buf[1 << 15];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    size_t got = sizeof buf - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END) {
      // Z_BUF_ERROR here means the input ran out: a truncated stream.
      inflateEnd(&zs);
      throw BadListCode(rc == Z_BUF_ERROR ? "zlib stream is truncated" : "zlib stream is damaged");
    }
    if (out.size() + got > limit) {
      inflateEnd(&zs);
      throw BadListCode("list code payload is too large");
    }
    out.append(buf, got);
  }
  inflateEnd(&zs);
  return out;
}

std::string encode_list_code(const std::vector<CodeRow>& rows) {
  std::string json = rows_json(rows);
  // compress2 takes len as the room available and leaves the real length in it, hence the resize
  // afterwards.
  uLongf len = compressBound(static_cast<uLong>(json.size()));
  std::string z(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(json.data()),
                static_cast<uLong>(json.size()), 6) != Z_OK)
    throw std::runtime_error("목록을 압축할 수 없습니다");
  z.resize(len);
  return "LW2." + base64_encode(z, true);
}

// The checks are ordered so that each guards the next step: length before decoding, size while
// inflating, UTF-8 before parsing, and row shape before code_items indexes the cells.
DecodedCode decode_list_code(std::string_view code) {
  if (code.size() > LIST_CODE_MAX) throw BadListCode("list code is too long");
  if (code.size() < 4 || (code.substr(0, 4) != "LW1." && code.substr(0, 4) != "LW2."))
    throw BadListCode("list code prefix is missing");
  DecodedCode out;
  out.version = code[2] == '1' ? 1 : 2;
  std::string text = zlib_inflate(base64_decode(code.substr(4)), LIST_PAYLOAD_MAX);
  if (!valid_utf8(text)) throw BadListCode("list code payload is not UTF-8");
  Json value;
  try {
    value = parse_json(text);
  } catch (const std::exception&) {
    throw BadListCode("list code payload is not JSON");
  }
  if (!value.is_array()) throw BadListCode("list code payload is not an array");
  // This is a minimum: longer rows pass, and code_items does not look at their extra cells.
  size_t need = out.version == 1 ? 3 : 4;
  for (const Json& row : value.as_array())
    if (!row.is_array() || row.as_array().size() < need) throw BadListCode("list code row has the wrong shape");
  out.rows = std::move(value.as_array());
  return out;
}

namespace {

// Category or memo: text as it is, unset values as empty text.
std::string text_or_empty(const Json& v, const char* what) {
  if (v.is_string()) return v.as_string();
  if (!v.is_set()) return {};
  throw std::runtime_error(std::string("목록 공유코드의 ") + what + " 값이 글자가 아닙니다");
}

}  // namespace

// Relies on decode_list_code for the number of cells in a row. A name, category or memo of the
// wrong type throws and gives up the whole list, while a number or bool as the kind affects only
// its own row.
std::vector<ListItem> code_items(const DecodedCode& code) {
  std::vector<ListItem> items;
  items.reserve(code.rows.size());
  for (const Json& row : code.rows) {
    const JsonArray& r = row.as_array();
    ListItem item;
    if (!r[0].is_string()) throw std::runtime_error("목록 공유코드의 이름 값이 글자가 아닙니다");
    item.name = r[0].as_string();
    const Json& kind = r[1];
    if (kind.is_string()) {
      item.kind = kind.as_string();
    } else if (kind.is_set()) {
      // A number or true names no kind: the row is skipped by the merge.
      if (!kind.is_number() && !kind.is_bool()) throw std::runtime_error("목록 공유코드의 구분 값이 글자가 아닙니다");
      item.kind = std::string("?");
    }
    // Index 2 changes meaning with the version: it is the memo in version 1, which has no
    // category, and the category in version 2, where the memo follows at index 3.
    if (code.version == 1) {
      item.category = std::string();
      item.memo = text_or_empty(r[2], "설명");
    } else {
      item.category = text_or_empty(r[2], "카테고리");
      item.memo = text_or_empty(r[3], "설명");
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace lw
