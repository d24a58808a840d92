// Texts that XML cannot hold still make a workbook the reader (and a
// spreadsheet program) opens: the writer puts U+FFFD in their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/parse_upload.hpp"
#include "lists/xlsx_read.hpp"
#include "lists/xlsx_write.hpp"

namespace lw {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

struct SafeCase {
  const char* what;
  std::string in, out;
};

TEST(XlsxSafe, ForbiddenCharactersBecomeTheReplacementCharacter) {
  const std::vector<SafeCase> cases = {
      {"plain Korean stays", "김밥천국", "김밥천국"},
      {"tab, LF and CR stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"STX in a memo", "참치\x02김밥", "참치" + FFFD + "김밥"},
      {"NUL", std::string("a\0b", 3), "a" + FFFD + "b"},
      {"every other C0 control", "\x01\x08\x0B\x0C\x0E\x1F", FFFD + FFFD + FFFD + FFFD + FFFD + FFFD},
      {"DEL and C1 controls are allowed", "\x7F\xC2\x85\xC2\x9F", "\x7F\xC2\x85\xC2\x9F"},
      {"U+FFFE and U+FFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBF", "x" + FFFD + "y" + FFFD},
      {"U+FFFD and U+FFFC stay", "\xEF\xBF\xBD\xEF\xBF\xBC", "\xEF\xBF\xBD\xEF\xBF\xBC"},
      {"a lone surrogate in its three-byte form", "a\xED\xA0\x80z", "a" + FFFD + "z"},
      {"a stray byte", "a\xFFz", "a" + FFFD + "z"},
      {"a cut-off sequence at the end", "ab\xEA\xB9", "ab" + FFFD},
      {"a four-byte character stays", "\xF0\x9F\x8D\x9C 라멘", "\xF0\x9F\x8D\x9C 라멘"},
      {"markup characters are escaped later, not here", "<&>", "<&>"},
  };
  for (const SafeCase& c : cases) EXPECT_EQ(xml_safe(c.in), c.out) << c.what;
}

TEST(XlsxSafe, TheCellCarriesTheSafeTextEscaped) {
  EXPECT_EQ(cell(0, 1, "a\x02<b>"), "<c r=\"B1\" t=\"inlineStr\"><is><t>a" + FFFD + "&lt;b&gt;</t></is></c>");
}

// The workbook of any texts reads back, each text as xml_safe made it (with
// CR read as LF, as every XML parser does).
TEST(XlsxSafe, AWorkbookOfAnyTextsReadsBack) {
  std::vector<std::vector<std::string>> rows = {
      {"이름", "구분(식사/디저트)", "카테고리", "설명(선택)"},
      {"김밥\x02천국", "식사", std::string("분\0식", 7), "참치\xEF\xBF\xBE맛"},
      {"\x1B[31m본죽", "식사", "\xED\xBF\xBF", "a\r\nb"},
  };
  auto read = read_xlsx(make_xlsx(rows));
  ASSERT_EQ(read.size(), rows.size());
  EXPECT_EQ(read[1],
            (std::vector<std::string>{"김밥" + FFFD + "천국", "식사", "분" + FFFD + "식", "참치" + FFFD + "맛"}));
  EXPECT_EQ(read[2], (std::vector<std::string>{FFFD + "[31m본죽", "식사", FFFD, "a\nb"}));

  auto items = parse_upload("list.xlsx", make_xlsx(rows));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "김밥" + FFFD + "천국");
}

}  // namespace
}  // namespace lw
