// Recognising binary files by their first bytes. Only signatures that no list
// typed as text begins with are used, so a text file is never refused.
#include "lists/file_kind.hpp"

#include <array>

namespace lw {

namespace {

constexpr std::string_view SAVE_AS = "Excel 통합 문서(.xlsx)나 CSV로 저장해서 다시 올려 주세요";

bool starts(std::string_view bytes, std::string_view sig) { return bytes.substr(0, sig.size()) == sig; }
bool at(std::string_view bytes, size_t pos, std::string_view sig) {
  return bytes.size() >= pos + sig.size() && bytes.substr(pos, sig.size()) == sig;
}

bool is_zip(std::string_view b) {
  using namespace std::string_view_literals;
  // A local file header, an empty archive's end record, or a spanned archive's mark.
  return starts(b, "PK\x03\x04"sv) || starts(b, "PK\x05\x06"sv) || starts(b, "PK\x07\x08"sv);
}

// Entry names stand uncompressed in a ZIP's headers, so a worksheet part can be
// seen without opening the archive. This only picks the message: a package
// that claims one is still read, and fails there if it is broken.
bool has_worksheet(std::string_view zip) { return zip.find("xl/worksheets/sheet") != std::string_view::npos; }

enum class Binary { none, ole, pdf, image, zip };

Binary binary_kind(std::string_view b) {
  using namespace std::string_view_literals;
  // The compound file of Excel 97-2003, old Word and HWP documents, and of
  // password-protected Office files.
  if (starts(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return Binary::ole;
  if (starts(b, "%PDF-"sv)) return Binary::pdf;
  static constexpr std::array<std::string_view, 6> images{
      "\x89PNG\r\n\x1A\n"sv, "\xFF\xD8\xFF"sv, "GIF87a"sv, "GIF89a"sv, "II*\0"sv, "MM\0*"sv};
  for (std::string_view sig : images)
    if (starts(b, sig)) return Binary::image;
  // WebP, and the ISO media files of phone photos (HEIC, AVIF).
  if (starts(b, "RIFF"sv) && at(b, 8, "WEBP"sv)) return Binary::image;
  if (at(b, 4, "ftyp"sv) && (at(b, 8, "heic"sv) || at(b, 8, "heix"sv) || at(b, 8, "mif1"sv) || at(b, 8, "avif"sv)))
    return Binary::image;
  if (is_zip(b)) return Binary::zip;
  return Binary::none;
}

}  // namespace

std::optional<std::string> refused_file(std::string_view bytes, bool as_xlsx) {
  switch (binary_kind(bytes)) {
    case Binary::ole: return "예전 엑셀 형식(.xls)이나 암호가 걸린 문서는 읽을 수 없습니다. " + std::string(SAVE_AS);
    case Binary::pdf: return "PDF 파일은 읽을 수 없습니다. " + std::string(SAVE_AS);
    case Binary::image: return "그림 파일은 읽을 수 없습니다. " + std::string(SAVE_AS);
    case Binary::zip:
      if (!has_worksheet(bytes)) return "엑셀 통합 문서가 아닌 압축 파일입니다. " + std::string(SAVE_AS);
      if (as_xlsx) return std::nullopt;
      return std::string(
          "엑셀 통합 문서이지만 파일 이름이 .xlsx로 끝나지 않습니다. 이름 끝을 .xlsx로 바꾸거나 CSV로 "
          "저장해서 다시 올려 주세요");
    case Binary::none: break;
  }
  if (as_xlsx) return "파일 내용이 엑셀 통합 문서가 아닙니다. " + std::string(SAVE_AS);
  return std::nullopt;
}

}  // namespace lw
