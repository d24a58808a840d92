// The XLSX writer: five fixed-form XML parts in a ZIP archive built in
// memory by libzip.
#include "lists/xlsx_write.hpp"

#include <zip.h>

#include <ctime>
#include <memory>
#include <stdexcept>

#include "base/text.hpp"
#include "lists/xlsx_read.hpp"

namespace lw {

// Turns rows of text into the bytes of an XLSX file in two stages. First xlsx_parts builds the
// whole package as XML strings, using cell for each value, which in turn takes its column letters
// from col_letter. Then make_xlsx feeds those strings to libzip, which packs them into a memory
// buffer when the archive is closed, and reads the finished bytes back from that buffer. Any
// libzip failure ends in a std::runtime_error, so a caller never receives a partial workbook.
std::string col_letter(size_t index) {
  std::string out;
  // Bijective base 26: there is no zero digit, hence the n - 1 in both places. Index 27 starts at
  // n = 28, gives 27 % 26 = 1 or B, then n = 27 / 26 = 1 gives A in front: AB.
  for (size_t n = index + 1; n != 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// XML 1.0's Char production: tab, LF, CR, and U+0020 on except the
// surrogates and U+FFFE, U+FFFF.
bool xml_char(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// True when no byte can start a character XML forbids: no control byte, and
// no lead byte of a surrogate (ED A0..BF), of U+FFFE/U+FFFF (EF BF BE/BF) or
// of anything invalid. Almost every stored text passes, and is then copied.
bool plainly_xml(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) return false;
    if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        static_cast<unsigned char>(s[i + 2]) >= 0xBE)
      return false;
  }
  return valid_utf8(s);
}

}  // namespace

std::string xml_safe(std::string_view s) {
  if (plainly_xml(s)) return std::string(s);
  // A surrogate in its three-byte form (as the JSON reader keeps a lone
  // escape) is one character, so it becomes one U+FFFD; the decoder would
  // see three bad bytes.
  std::string whole;
  whole.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    if (at(i) == 0xED && i + 2 < s.size() && at(i + 1) >= 0xA0 && at(i + 1) <= 0xBF && (at(i + 2) & 0xC0) == 0x80) {
      append_utf8(whole, REPLACEMENT);
      i += 2;
    } else {
      whole += s[i];
    }
  }
  std::string out;
  out.reserve(whole.size());
  // Other invalid bytes come out of the decoder as U+FFFD already.
  for (char32_t c : to_u32(whole)) append_utf8(out, xml_char(c) ? c : REPLACEMENT);
  return out;
}

namespace {

constexpr std::string_view XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view DOC_REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Element text escaped: the ampersand first, so no escape is escaped twice.
std::string escape_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // The output is never rescanned, so the ampersand of an escape just written stays as it is.
    // Quotes pass through, which suits element text but not attribute values.
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

}  // namespace

std::string cell(size_t row, size_t col, std::string_view value) {
  return cat({"<c r=\"", col_letter(col), std::to_string(row + 1), "\" t=\"inlineStr\"><is><t>",
              escape_text(xml_safe(value)), "</t></is></c>"});
}

std::vector<std::pair<std::string, std::string>> xlsx_parts(const std::vector<std::vector<std::string>>& rows,
                                                            std::string_view sheet_name) {
  std::string content_types =
      cat({XML_DECL, "<Types xmlns=\"", CT_NS, "\">",
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>",
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>",
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>",
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>",
           "</Types>"});
  std::string package_rels =
      cat({XML_DECL, "<Relationships xmlns=\"", PKG_REL_NS, "\">", "<Relationship Id=\"rId1\" Type=\"", DOC_REL_NS,
           "/officeDocument\" Target=\"xl/workbook.xml\"/>", "</Relationships>"});
  // The rId1 here resolves through workbook_rels. Relationship ids are local to their part, so the
  // rId1 in package_rels does not clash with it.
  std::string workbook =
      cat({XML_DECL, "<workbook xmlns=\"", SPREADSHEET_NS, "\" xmlns:r=\"", DOC_REL_NS, "\">", "<sheets><sheet name=\"",
           sheet_name, "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>", "</workbook>"});
  // The target is relative to the workbook's folder, so it names xl/worksheets/sheet1.xml.
  std::string workbook_rels =
      cat({XML_DECL, "<Relationships xmlns=\"", PKG_REL_NS, "\">", "<Relationship Id=\"rId1\" Type=\"", DOC_REL_NS,
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/>", "</Relationships>"});
  // The schema wants the column widths ahead of the sheet data. Columns past the third keep the
  // default width.
  std::string sheet = cat({XML_DECL, "<worksheet xmlns=\"", SPREADSHEET_NS, "\">", "<cols>",
                           "<col min=\"1\" max=\"1\" width=\"28\" customWidth=\"1\"/>",
                           "<col min=\"2\" max=\"2\" width=\"14\" customWidth=\"1\"/>",
                           "<col min=\"3\" max=\"3\" width=\"30\" customWidth=\"1\"/>", "</cols>", "<sheetData>"});
  // An empty row still gets its element, and rows may differ in length.
  for (size_t r = 0; r < rows.size(); ++r) {
    sheet += cat({"<row r=\"", std::to_string(r + 1), "\">"});
    for (size_t c = 0; c < rows[r].size(); ++c) sheet += cell(r, c, rows[r][c]);
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";

  // These names must agree with the content type overrides and relationship targets above.
  return {{"[Content_Types].xml", std::move(content_types)},
          {"_rels/.rels", std::move(package_rels)},
          {"xl/workbook.xml", std::move(workbook)},
          {"xl/_rels/workbook.xml.rels", std::move(workbook_rels)},
          {"xl/worksheets/sheet1.xml", std::move(sheet)}};
}

namespace {

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

[[noreturn]] void zip_fail(const char* what, zip_error_t* err) {
  std::string msg = std::string("XLSX 파일을 만들 수 없습니다: ") + what;
  if (err) msg += std::string(" (") + zip_error_strerror(err) + ")";
  throw std::runtime_error(msg);
}

}  // namespace

std::string make_xlsx(const std::vector<std::vector<std::string>>& rows, std::string_view sheet_name) {
  auto parts = xlsx_parts(rows, sheet_name);

  zip_error_t err;
  zip_error_init(&err);
  std::unique_ptr<zip_source_t, SourceFree> out(zip_source_buffer_create(nullptr, 0, 0, &err));
  if (!out) zip_fail("buffer", &err);
  // Keep the buffer alive past zip_close, which would otherwise free it.
  zip_source_keep(out.get());
  // On success the archive takes over one reference to the source; on failure it takes none, so
  // both remain ours to release.
  zip_t* za = zip_open_from_source(out.get(), ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(out.get());  // drop the extra reference taken above
    zip_fail("open", &err);
  }
  zip_error_fini(&err);

  time_t now = time(nullptr);
  for (const auto& [name, text] : parts) {
    // The parts vector outlives zip_close, so the entry data is not copied.
    zip_source_t* src = zip_source_buffer(za, text.data(), text.size(), 0);
    // Once added, src belongs to the archive; after a failed add it must be freed here.
    zip_int64_t idx = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      if (src) zip_source_free(src);
      // Copied before zip_discard, which frees the archive that owns the message.
      std::string why = zip_strerror(za);
      zip_discard(za);
      throw std::runtime_error("XLSX 파일을 만들 수 없습니다: " + why);
    }
    auto i = static_cast<zip_uint64_t>(idx);
    // Unix permissions sit in the upper 16 bits of the attributes, here read and write for the
    // owner only.
    if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 6) < 0 || zip_file_set_mtime(za, i, now, 0) < 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, 0600u << 16) < 0) {
      std::string why = zip_strerror(za);
      zip_discard(za);
      throw std::runtime_error("XLSX 파일을 만들 수 없습니다: " + why);
    }
  }
  // The entries are read and compressed only now. A failed close leaves the archive open, so it
  // still has to be discarded.
  if (zip_close(za) < 0) {
    std::string why = zip_strerror(za);
    zip_discard(za);
    throw std::runtime_error("XLSX 파일을 만들 수 없습니다: " + why);
  }

  zip_source_t* s = out.get();
  if (zip_source_open(s) < 0) zip_fail("read back", zip_source_error(s));
  std::string bytes;
  // Seeking to the end gives the size. A failed seek or short read leaves bytes empty, which is
  // reported after the source is closed.
  if (zip_source_seek(s, 0, SEEK_END) == 0) {
    zip_int64_t n = zip_source_tell(s);
    if (n > 0 && zip_source_seek(s, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(n));
      if (zip_source_read(s, bytes.data(), static_cast<zip_uint64_t>(n)) != n) bytes.clear();
    }
  }
  zip_source_close(s);
  if (bytes.empty()) zip_fail("read back", nullptr);
  return bytes;
}

}  // namespace lw
