// Workbooks whose cells would receive far more text than the package holds,
// or whose XML would make the parser hold far more than it weighs.
#include <gtest/gtest.h>

#include "lists/read_error.hpp"
#include "lists/xlsx_read.hpp"
#include "lists/xlsx_write.hpp"
#include "tests/attack/bombs.hpp"

namespace lw {
namespace {

// Passes only if the read ends in a ReadError whose text names the 32 MiB total for cell text. A
// read that returns normally is recorded as a failure, and an exception of another type leaves the
// helper and fails the test.
void expect_output_bound(const std::string& package) {
  EXPECT_LT(package.size(), 80u * 1024) << "the bomb should stay small";
  try {
    read_xlsx(package);
    ADD_FAILURE() << "read without tripping the bound";
  } catch (const ReadError& e) {
    // The message is checked because other bounds throw ReadError too. A package stopped by its
    // depth or by the size of its shared strings would prove nothing about the output total.
    EXPECT_NE(std::string(e.what()).find("셀 글자가 모두 32 MiB를 넘습니다"), std::string::npos) << e.what();
  }
}

// One text of 2 MiB lies inside 20 nested cells, and each of them collects it: 20 x 2 MiB = 40
// MiB, over the 32 MiB allowed. The 60 nested elements leave four of the 64 levels for the rest.
TEST(XlsxBounds, NestedInlineCellsCountTheirTextOncePerCell) {
  // 20 levels of row, c and is stay under the depth bound.
  expect_output_bound(test::nested_inline_bomb(20, 2u << 20));
}

// The shared-string table has a 16 MiB bound with its own message, so this passes only when the
// references, not the table, use up the limit.
TEST(XlsxBounds, RepeatedSharedStringCountsOncePerReference) { expect_output_bound(test::shared_string_bomb()); }

TEST(XlsxBounds, OutputJustUnderTheBoundStillReads) {
  // 31 references to a 1 MiB string: 31 MiB of cell text in all.
  auto rows = read_xlsx(test::shared_string_bomb(31, 1u << 20));
  // Fatal on a mismatch, because the next line indexes row 30.
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows[30][0].size(), 1u << 20);
  // Nested inline cells below the bound each hold the text.
  rows = read_xlsx(test::nested_inline_bomb(3, 10));
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r, std::vector<std::string>{std::string(10, 'A')});
}

// The parser's own holdings: each bound admits its limit and refuses one more.
std::string repeated(const std::string& unit, size_t n) {
  // A count of zero gives an empty string. The size is reserved first because some callers build
  // strings of several MiB.
  std::string out;
  out.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Builds exactly `depth` nested elements, so `depth` must be at least 4 or the unsigned
// subtraction wraps. For 64 it writes 60 rows, for 65 it writes 61. Both stay below the limit of
// 64 waiting rows, which therefore cannot trip first.
std::string nested_rows(size_t depth) {
  // worksheet and sheetData above the rows, c and v below them.
  return repeated("<row>", depth - 4) + "<c r=\"A1\"><v>1</v></c>" + repeated("</row>", depth - 4);
}

// Every element has a new name, e0, e1 and so on, and none is a row or a cell, so they burden the
// parser's name tables without adding output.
std::string distinct_elements(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "<e" + std::to_string(i) + "/>";
  return out;
}

// The entities are declared but never referenced, so the declarations alone must reach the bound
// on names.
std::string entity_declarations(size_t n) {
  std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [";
  for (size_t i = 0; i < n; ++i) dtd += "<!ENTITY e" + std::to_string(i) + " \"v\">";
  std::string sheet = test::sheet_xml("<row><c r=\"A1\"><v>1</v></c></row>");
  // An XML declaration may stand only at the very start, so the sheet's own one is cut off through
  // its "?>" and the DTD text, which brings another, goes in front.
  return test::zip_of({{"xl/worksheets/sheet1.xml", dtd + "]>" + sheet.substr(sheet.find("?>") + 2)}});
}

// A row left open around `inner` finished rows of `cells` cells each.
std::string waiting_rows(size_t inner, size_t cells) {
  std::string row = "<row>";
  for (size_t c = 0; c < cells; ++c) row += "<c r=\"" + col_letter(c) + "1\"/>";
  row += "</row>";
  // The outer row starts first and ends last, so the finished rows inside wait for it. It counts
  // as well: 63 inner rows and the outer one make the 64 allowed.
  return "<row>" + repeated(row, inner) + "</row>";
}

TEST(XlsxBounds, ParserHoldingsStopAtTheirBounds) {
  const std::string one_row = "<row><c r=\"A1\"><v>1</v></c></row>";
  // Four inner rows of 16384 cells fill the 65536 waiting cells exactly. The case above that drops
  // the outer "<row>" with substr(5) to put one more cell in front. Seventeen shared strings of 1
  // MiB less one byte pass 16 MiB, where sixteen would stay 16 bytes below it.
  struct Case {
    const char* what;
    std::string package;
    const char* failure;  // nullptr: the package reads
  } cases[] = {
      {"64 levels", test::workbook_of(nested_rows(XLSX_MAX_DEPTH)), nullptr},
      {"65 levels", test::workbook_of(nested_rows(XLSX_MAX_DEPTH + 1)), "요소가 너무 깊이 겹쳐 있습니다 (최대 64단계)"},
      {"65 levels in the shared strings",
       test::workbook_of(one_row, repeated("<a>", XLSX_MAX_DEPTH) + repeated("</a>", XLSX_MAX_DEPTH)),
       "xl/sharedStrings.xml: 요소가 너무 깊이 겹쳐 있습니다"},
      {"attribute at the bound",
       test::workbook_of("<row><c r=\"A1\" s=\"" + std::string(XLSX_MAX_ATTRIBUTE, '1') + "\"><v>1</v></c></row>"),
       nullptr},
      {"attribute over the bound",
       test::workbook_of("<row><c r=\"A1\" s=\"" + std::string(XLSX_MAX_ATTRIBUTE + 1, '1') + "\"/></row>"),
       "속성 값이 너무 깁니다 (최대 64 KiB)"},
      {"a comment longer than a tag may be",
       test::workbook_of("<!--" + std::string(XLSX_MAX_MARKUP + (128u << 10), 'x') + "-->" + one_row),
       "태그나 선언 하나가 1 MiB를 넘습니다"},
      {"text longer than a tag may be",
       test::workbook_of("<row><c r=\"A1\"><v>" + std::string(XLSX_MAX_MARKUP * 2, '7') + "</v></c></row>"), nullptr},
      {"namespace declarations at the bound",
       test::workbook_of(repeated("<b xmlns:p=\"u\"/>", XLSX_MAX_NAMESPACE_DECLS - 1) + one_row), nullptr},
      {"namespace declarations over the bound",
       test::workbook_of(repeated("<b xmlns:p=\"u\"/>", XLSX_MAX_NAMESPACE_DECLS) + one_row),
       "네임스페이스 선언이 너무 많습니다 (최대 10000개)"},
      {"a few hundred names", test::workbook_of(distinct_elements(500) + one_row), nullptr},
      {"distinct names over the bound", test::workbook_of(distinct_elements(XLSX_MAX_NAMES) + one_row),
       "이름(요소, 속성, 접두사, 선언)이 너무 많습니다"},
      {"entity declarations over the bound", entity_declarations(XLSX_MAX_NAMES + 1),
       "이름(요소, 속성, 접두사, 선언)이"},
      {"rows waiting at the bound", test::workbook_of(waiting_rows(XLSX_MAX_PENDING_ROWS - 1, 1)), nullptr},
      {"rows waiting over the bound", test::workbook_of(waiting_rows(XLSX_MAX_PENDING_ROWS, 1)),
       "끝나지 않은 행이 너무 많습니다 (최대 64행)"},
      {"waiting cells at the bound", test::workbook_of(waiting_rows(4, XLSX_MAX_COLUMNS)), nullptr},
      {"waiting cells over the bound",
       test::workbook_of("<row><c r=\"A1\"/>" + waiting_rows(4, XLSX_MAX_COLUMNS).substr(5)),
       "아직 넘기지 않은 셀이 너무 많습니다 (최대 65536개)"},
      {"shared strings over the count", test::workbook_of(one_row, repeated("<si/>", XLSX_MAX_SHARED_STRINGS + 1)),
       "공유 문자열이 너무 많습니다"},
      {"shared strings over the text",
       test::workbook_of(one_row, repeated("<si><t>" + std::string((1u << 20) - 1, 's') + "</t></si>", 17)),
       "공유 문자열의 글자가 모두 16 MiB를 넘습니다"},
  };
  for (const Case& c : cases) {
    // Stays empty when the package reads. An expected failure that does not happen is therefore
    // caught below as well, since its text is not found in an empty string.
    std::string failure;
    try {
      read_xlsx(c.package);
    } catch (const ReadError& e) {
      failure = e.what();
    }
    if (!c.failure)
      EXPECT_EQ(failure, "") << c.what;
    else
      EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << ": " << failure;
  }
}

}  // namespace
}  // namespace lw
