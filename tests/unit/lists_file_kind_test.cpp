// Binary files that hold no list are refused before any reader sees them,
// with a Korean message that says how to save the list instead.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "lists/file_kind.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw {
namespace {

using namespace std::string_literals;

const std::string SAVE_AS = "Excel 통합 문서(.xlsx)나 CSV로 저장해서 다시 올려 주세요";

// Latin words in a message other than the format names it may mention.
std::vector<std::string> english_words(const std::string& message) {
  static const std::regex word("[A-Za-z]{2,}");
  static const std::vector<std::string> allowed{"Excel", "xlsx", "xls", "CSV",        "XLSX",  "ZIP",
                                                "XML",   "PDF",  "xl",  "worksheets", "sheet", "xml"};
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(message.begin(), message.end(), word); it != std::sregex_iterator(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it->str()) == allowed.end()) out.push_back(it->str());
  return out;
}

using test::read_failure;

TEST(FileKind, BinaryFilesAreRefusedUnderAnyName) {
  const std::string wb = test::workbook_of("<row><c r=\"A1\" t=\"inlineStr\"><is><t>김밥</t></is></c></row>");
  struct Case {
    const char* what;
    std::string bytes;
    std::string message_has;
  };
  const std::vector<Case> cases = {
      {"Excel 97-2003", test::fixture("lo_list.xls"), "예전 엑셀 형식(.xls)"},
      {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj"s, "PDF 파일"},
      {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "그림 파일"},
      {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, "그림 파일"},
      {"GIF", "GIF89a\x01\0\x01\0"s, "그림 파일"},
      {"HEIC",
       "\0\0\0\x18"
       "ftypheic\0\0\0\0"s,
       "그림 파일"},
      {"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, "그림 파일"},
      {"a ZIP of other files", test::zip_of({{"word/document.xml", "<w:document/>"}}), "압축 파일"},
      {"an empty ZIP", "PK\x05\x06"s + std::string(18, '\0'), "압축 파일"},
  };
  for (const auto& c : cases)
    for (std::string name : {"목록.xls", "목록.xlsx", "목록.csv", "목록", "목록.XLSM"}) {
      SCOPED_TRACE(std::string(c.what) + " as " + name);
      std::string msg = read_failure(name, c.bytes);
      EXPECT_NE(msg.find(c.message_has), std::string::npos) << msg;
      EXPECT_NE(msg.find(SAVE_AS), std::string::npos) << msg;
      EXPECT_TRUE(english_words(msg).empty()) << msg;
    }
  // A workbook is read only under its own name; under another it is refused
  // with the hint to fix the name, not imported as noise.
  EXPECT_EQ(read_failure("a.xlsx", wb), "");
  for (std::string name : {"a.csv", "a.xls", "a.txt", ""}) {
    std::string msg = read_failure(name, wb);
    EXPECT_NE(msg.find(".xlsx로 끝나지 않습니다"), std::string::npos) << name << ": " << msg;
  }
}

TEST(FileKind, TextIsNeverRefused) {
  // Lists as people save them, including the look-alikes of a signature.
  const std::vector<std::string> texts = {
      "김밥천국,식사\n",
      "PK치킨,식사\n",  // begins like a ZIP, but no header bytes follow
      "%PDF 카페\n",    // no dash: not a PDF header
      "GIF 분식\n",
      "RIFF\n",
      "\xEF\xBB\xBF이름,구분\n",  // UTF-8 with a byte-order mark
      "\xFF\xFE"
      "A\0B\0"s,          // UTF-16 little-endian with its mark
      "\xFE\xFF\0A\0B"s,  // and big-endian
      "",
  };
  for (const auto& t : texts) {
    EXPECT_EQ(refused_file(t, false), std::nullopt) << t;
    EXPECT_NO_THROW(parse_upload("목록.csv", t)) << t;
  }
  EXPECT_EQ(parse_upload("목록.csv", test::fixture("utf16le_bom.tsv")).size(), 2u);
}

TEST(FileKind, BrokenWorkbooksAnswerInKorean) {
  // Under an .xlsx name: text, a cut-off download, a damaged entry, bad XML.
  std::string wb = test::fixture("lo_list.xlsx");
  std::string damaged = wb;
  size_t body = damaged.find("xl/worksheets/sheet1.xml");
  ASSERT_NE(body, std::string::npos);
  // Flip bytes inside the compressed worksheet, past its local header.
  for (size_t i = body + 40; i < body + 60 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(~damaged[i]);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"text under an .xlsx name", "이름\n김밥\n"},
      {"a cut-off download", wb.substr(0, wb.size() / 2)},
      {"a damaged entry", damaged},
      {"XML that is not well-formed", test::zip_of({{"xl/worksheets/sheet1.xml", "<worksheet><row>"}})},
      {"an external entity",
       test::zip_of({{"xl/worksheets/sheet1.xml",
                      "<!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><worksheet>&e;</worksheet>"}})},
  };
  for (const auto& [what, bytes] : cases) {
    std::string msg = read_failure("목록.xlsx", bytes);
    EXPECT_NE(msg, "") << what;
    EXPECT_TRUE(english_words(msg).empty()) << what << ": " << msg;
  }
  EXPECT_NE(read_failure("목록.xlsx", "이름\n김밥\n").find(SAVE_AS), std::string::npos);
}

}  // namespace
}  // namespace lw
