// Reading worksheets out of XLSX packages, including hostile ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/read_error.hpp"
#include "lists/xlsx_read.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw {
namespace {

using test::MAIN_NS;
using test::workbook_of;
using test::zip_of;
using Rows = std::vector<std::vector<std::string>>;

// The text goes in unescaped. Callers rely on this to pass entity references, bare CRs and Latin-1
// bytes, and must keep the markup well-formed themselves.
std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

TEST(XlsxRead, CellValuesAndRowLayout) {
  // `rows` is pasted between the sheetData tags as it stands, which lets one case close sheetData
  // and open a second one. `shared` holds the si entries of the shared-string table.
  struct Case {
    const char* what;
    std::string rows, shared;
    Rows want;
  };
  // Indices count si entries from zero: 0 is 김밥, 1 is 스타벅스 joined from two runs, 2 is empty and 3
  // is 본죽 followed by its phonetic text.
  const std::string sst =
      "<si><t>김밥</t></si>"
      "<si><r><t>스타</t></r><r><rPr><b/></rPr><t>벅스</t></r></si>"
      "<si><t/></si>"
      "<si><t>본죽</t><rPh sb=\"0\" eb=\"1\"><t>ボン</t></rPh></si>";
  // A row reaches only to its last cell and is not padded to the width of its neighbours. A cell
  // without a value still counts: the row holding only an empty A3 gives one empty string, while
  // the row with no cell at all disappears.
  const std::vector<Case> cases = {
      {"shared strings, rich runs, empty entry, phonetic runs",
       "<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
       "<row><c r=\"A2\" t=\"s\"><v> 3 </v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>",
       sst,
       {{"김밥", "스타벅스"}, {"본죽ボン", ""}}},
      {"raw v text of numbers, booleans, dates, formulas and errors",
       "<row><c r=\"A1\"><v>3</v></c><c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" s=\"2\"><v>45296</v></c>"
       "<c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>3x</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c></row>",
       "",
       {{"3", "1", "45296", "3x", "#DIV/0!"}}},
      {"inline strings: every t below the cell, phonetic too; v ignored",
       "<row><c r=\"A1\" t=\"inlineStr\"><is><r><t>떡</t></r><r><t>볶이</t></r><rPh><t>ト</t></rPh></is>"
       "<v>9</v></c></row>",
       "",
       {{"떡볶이ト"}}},
      {"gaps between columns are empty, a lone C1 leaves A and B empty",
       "<row>" + inline_cell("A1", "a") + inline_cell("C1", "c") + "</row><row>" + inline_cell("C2", "z") + "</row>",
       "",
       {{"a", "", "c"}, {"", "", "z"}}},
      {"the later of two cells in one column wins; cell order is free",
       "<row>" + inline_cell("B1", "b") + inline_cell("A1", "first") + inline_cell("A1", "second") + "</row>",
       "",
       {{"second", "b"}}},
      {"row numbers are ignored and rows without cells are dropped",
       "<row r=\"9\">" + inline_cell("A9", "x") + "</row><row r=\"2\"/><row r=\"3\"><c r=\"A3\"/></row>",
       "",
       {{"x"}, {""}}},
      {"missing or empty v gives empty text, also for a shared string cell",
       "<row><c r=\"A1\" t=\"s\"/><c r=\"B1\" t=\"s\"><v></v></c><c r=\"C1\"><v/></c></row>",
       "",
       {{"", "", ""}}},
      {"only the cell's direct v counts; only the row's direct c counts",
       "<row><c r=\"A1\"><x:ext xmlns:x=\"urn:other\"><v>no</v></x:ext><v>yes</v></c>"
       "<group><c r=\"B1\"><v>hidden</v></c></group></row>",
       "",
       {{"yes"}}},
      {"rows at any depth, in document order",
       "<row>" + inline_cell("A1", "1") + "</row></sheetData><sheetData><row>" + inline_cell("A1", "2") + "</row>",
       "",
       {{"1"}, {"2"}}},
      {"prefixed names in the main namespace are seen, other namespaces are not",
       "<m:row xmlns:m=\"" + MAIN_NS +
           "\"><m:c r=\"A1\"><m:v>p</m:v></m:c></m:row>"
           "<row xmlns=\"urn:other\"><c r=\"A1\"><v>other</v></c></row>"
           "<row><o:c xmlns:o=\"urn:other\" r=\"A1\"><v>o</v></o:c>" +
           inline_cell("B1", "b") + "</row>",
       "",
       {{"p"}, {"", "b"}}},
      {"internal entities expand; CR LF and CR read as LF; blanks stay",
       "<row>" + inline_cell("A1", "&amp;&#xAE40;&lt;") + inline_cell("B1", " a\r\nb\rc ") + "</row>",
       "",
       {{"&김<", " a\nb\nc "}}},
      {"the widest column allowed", "<row>" + inline_cell("XFD1", "end") + "</row>", "", {{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rows got = read_xlsx(workbook_of(c.rows, c.shared));
    // A wanted result of one row without cells marks the XFD case, which would otherwise need
    // 16384 strings spelled out. No other case can want it, because rows without cells are
    // dropped.
    if (c.want.size() == 1 && c.want[0].empty()) {  // the XFD case: 16384 cells, the last one set
      // Both size checks are fatal, since back() needs a row with at least one cell.
      ASSERT_EQ(got.size(), 1u);
      ASSERT_EQ(got[0].size(), 16384u);
      EXPECT_EQ(got[0].back(), "end");
      continue;
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(XlsxRead, PartsAreFoundByExactName) {
  auto sheet = [](const std::string& v) { return test::sheet_xml("<row><c r=\"A1\"><v>" + v + "</v></c></row>"); };
  // The first worksheet by code-point order of the whole name: sheet10 before sheet2.
  std::string wb = zip_of({{"xl/worksheets/sheet2.xml", sheet("two")},
                           {"xl/worksheets/sheet10.xml", sheet("ten")},
                           {"xl/Worksheets/sheet0.xml", sheet("case")},
                           {"xl/worksheets/sheet1.xml.bak", sheet("bak")}});
  // Both decoys would sort ahead of sheet10 if they were accepted: "W" comes before "w", and the
  // "." in sheet1.xml.bak comes before the "0" in sheet10. Reading "ten" thus shows that case and
  // suffix are compared as well as the order.
  EXPECT_EQ(read_xlsx(wb), (Rows{{"ten"}}));

  // A shared-strings part under another case is no shared-strings part.
  std::string wrong_case = zip_of({{"xl/worksheets/sheet1.xml", sheet("0")},
                                   {"xl/SharedStrings.xml", "<sst xmlns=\"" + MAIN_NS + "\"><si><t>x</t></si></sst>"}});
  EXPECT_EQ(read_xlsx(wrong_case), (Rows{{"0"}}));
}

TEST(XlsxRead, OtherEncodingsOfTheXml) {
  std::string body = "<worksheet xmlns=\"" + MAIN_NS + "\"><sheetData><row>" + inline_cell("A1", "김밥") +
                     "</row></sheetData></worksheet>";
  // UTF-16 little-endian with its byte-order mark.
  std::string utf16 = "\xFF\xFE";
  // The declaration is ASCII, so each unit is its character followed by a zero byte. It must name
  // UTF-16 to agree with the bytes that carry it.
  for (char16_t u : std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>")) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  // Korean text as UTF-16 units: convert the UTF-8 body by hand.
  std::u32string cps;
  // Decodes UTF-8 without checking it, which is enough for the well-formed body above. The lead
  // byte gives the length and the top bits, and each further byte adds six bits. For 김, EA B9 80,
  // the value goes from 0A to 2B9 to AE40.
  for (size_t i = 0; i < body.size();) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(body[i + k]) & 0x3F);
    cps += cp;
    i += len;
  }
  // Writes one 16-bit unit per code point, low byte first, so 김 becomes 40 AE. This holds only up
  // to U+FFFF; a character beyond that in the body would need a surrogate pair.
  for (char32_t cp : cps) {
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
  }
  EXPECT_EQ(read_xlsx(zip_of({{"xl/worksheets/sheet1.xml", utf16}})), (Rows{{"김밥"}}));

  std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet xmlns=\"" + MAIN_NS +
                       "\"><sheetData><row>" + inline_cell("A1", "caf\xE9") + "</row></sheetData></worksheet>";
  // Cell text comes out as UTF-8 whatever the part's encoding: the single byte E9 returns as C3
  // A9.
  EXPECT_EQ(read_xlsx(zip_of({{"xl/worksheets/sheet1.xml", latin1}})), (Rows{{"caf\xC3\xA9"}}));
}

// Whatever layer finds the fault, whether archive, XML, cell reference or string index, the caller
// must see a ReadError. The message is not checked, so a new case should have just one defect.
TEST(XlsxRead, MalformedPackagesFail) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A sheet that reads by itself, so that in the case using it the broken shared-strings part is
  // the only cause of failure.
  const std::string ok_sheet = test::sheet_xml("<row><c r=\"A1\"><v>1</v></c></row>");
  // Two cases sit right at an edge. XFE is the first column after XFD, the last one allowed, and
  // index 1 is the first one past a table with a single entry.
  const std::vector<Case> cases = {
      {"not a ZIP archive", "이름,구분\r\n김밥,식사\r\n"},
      {"empty body", ""},
      {"no worksheet part", zip_of({{"xl/workbook.xml", "<workbook/>"}})},
      {"a worksheet that is not well-formed", zip_of({{"xl/worksheets/sheet1.xml", "<worksheet><row>"}})},
      {"a shared-strings part that is not well-formed",
       zip_of({{"xl/worksheets/sheet1.xml", ok_sheet}, {"xl/sharedStrings.xml", "<sst><si></sst>"}})},
      {"a cell without r", workbook_of("<row><c><v>1</v></c></row>")},
      {"a reference without a leading capital letter", workbook_of("<row><c r=\"a1\"><v>1</v></c></row>")},
      {"a reference of digits", workbook_of("<row><c r=\"11\"><v>1</v></c></row>")},
      {"a reference of four letters", workbook_of("<row><c r=\"AAAA1\"><v>1</v></c></row>")},
      {"a column beyond XFD", workbook_of("<row><c r=\"XFE1\"><v>1</v></c></row>")},
      {"a shared-string index that is no number",
       workbook_of("<row><c r=\"A1\" t=\"s\"><v>x</v></c></row>", "<si><t>a</t></si>")},
      {"a negative shared-string index",
       workbook_of("<row><c r=\"A1\" t=\"s\"><v>-1</v></c></row>", "<si><t>a</t></si>")},
      {"a shared-string index past the table",
       workbook_of("<row><c r=\"A1\" t=\"s\"><v>1</v></c></row>", "<si><t>a</t></si>")},
      {"a shared-string reference without a table", workbook_of("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
      {"a reference to an external entity",
       zip_of({{"xl/worksheets/sheet1.xml",
                "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                "<worksheet xmlns=\"" +
                    MAIN_NS +
                    "\"><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>&x;</t></is></c></row>"
                    "</sheetData></worksheet>"}})},
      {"an undeclared entity", workbook_of("<row>" + inline_cell("A1", "&nbsp;") + "</row>")},
      {"an encoding expat does not know",
       zip_of({{"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><worksheet/>"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(read_xlsx(c.bytes), ReadError);
  }
}

// Packages built to exhaust memory or time are refused by their bounds.
TEST(XlsxRead, HostilePackagesTripTheBounds) {
  // A part that inflates past the per-part bound (a ZIP bomb in miniature:
  // 33 MiB of blanks deflate to some 33 KiB).
  std::string bomb = test::sheet_xml(std::string(XLSX_MAX_PART + 1024, ' '));
  std::string bomb_zip = zip_of({{"xl/worksheets/sheet1.xml", bomb}});
  // Proves that the blanks were really compressed. Otherwise the archive itself would be some 32
  // MiB and the test would not show a small package growing.
  ASSERT_LT(bomb_zip.size(), 200u * 1024);
  try {
    read_xlsx(bomb_zip);
    ADD_FAILURE() << "the bomb was read";
  } catch (const ReadError& e) {
    // Only a size bound mentions MiB, so a complaint about malformed XML would not pass here.
    EXPECT_NE(std::string(e.what()).find("MiB"), std::string::npos) << e.what();
  }

  // Nested entities that would expand to gigabytes.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"" + std::string(100, 'x') + "\">";
  char prev = 'a';
  // Each entity from b to j refers ten times to the one before it. `prev = e++` stores the letter
  // just declared before moving on. Nine such steps over 100 characters make &j; stand for 100 x
  // 10^9 characters.
  for (char e = 'b'; e <= 'j'; prev = e++) {
    laughs += std::string("<!ENTITY ") + e + " \"";
    for (int k = 0; k < 10; ++k) laughs += std::string("&") + prev + ";";
    laughs += "\">";
  }
  // The reference in the cell is what sets off the expansion; the declarations alone stay tiny.
  laughs += "]><worksheet xmlns=\"" + MAIN_NS + "\"><sheetData><row>" + inline_cell("A1", "&j;") +
            "</row></sheetData></worksheet>";
  EXPECT_THROW(read_xlsx(zip_of({{"xl/worksheets/sheet1.xml", laughs}})), ReadError);

  // Too many entries in the archive.
  std::vector<std::pair<std::string, std::string>> many{{"xl/worksheets/sheet1.xml", test::sheet_xml("")}};
  // Together with the worksheet this makes one entry more than the limit. Removing the last one
  // below lands exactly on it, so both sides of the bound are tested.
  for (size_t i = 0; i < XLSX_MAX_ENTRIES; ++i) many.emplace_back("f" + std::to_string(i), "");
  EXPECT_THROW(read_xlsx(zip_of(many)), ReadError);
  many.pop_back();
  EXPECT_NO_THROW(read_xlsx(zip_of(many)));

  // Far-right cells in many rows would lay out billions of empty cells.
  std::string wide;
  // Each row holds one cell but is 16384 wide, so laying out all 300 would take 4,915,200 strings.
  for (int i = 0; i < 300; ++i) wide += "<row><c r=\"XFD1\"/></row>";
  EXPECT_THROW(read_xlsx(workbook_of(wide)), ReadError);
  // ... while the streaming reader hands them on without laying them out.
  size_t rows = 0;
  // width() counts up to the last used column although the row holds a single cell, so the
  // callback can learn the width without the empty cells being built.
  read_xlsx_rows(workbook_of(wide), [&](SheetRow&& r) {
    ++rows;
    EXPECT_EQ(r.width(), 16384u);
  });
  // Without this count the test would also pass if the callback were never called.
  EXPECT_EQ(rows, 300u);
}

// Checks the reader against files written by a real spreadsheet program, not by the test helpers.
// Numbers come back as bare digits, and in the sparse list gaps on the left are filled while rows
// keep different lengths.
TEST(XlsxRead, WorkbooksSavedByLibreOffice) {
  EXPECT_EQ(read_xlsx(test::fixture("lo_list.xlsx")), (Rows{{"이름", "구분", "카테고리", "메모"},
                                                            {"김밥천국", "식사", "분식", "참치김밥"},
                                                            {"스타벅스", "카페", "", "커피"},
                                                            {"쉼표, 식당", "점심", "한식", "따옴표 \"좋음\" & <태그>"},
                                                            {"123", "밥", "45296", "3"}}));
  EXPECT_EQ(
      read_xlsx(test::fixture("lo_sparse.xlsx")),
      (Rows{{"떡볶이", "", "", "매움"}, {"", "분식"}, {"순대"}, {"냉면", "meal"}, {"빙수", "디저트·커피", "여름"}}));
}

// Columns are zero-based, while the letters count from A = 1 in base 26. ZZ is 26 x 26 + 26 - 1 =
// 701, and XFD is 24 x 676 + 6 x 26 + 4 - 1 = 16383.
TEST(XlsxRead, ColumnOfReference) {
  EXPECT_EQ(column_of_ref("A1"), 0u);
  EXPECT_EQ(column_of_ref("Z9"), 25u);
  EXPECT_EQ(column_of_ref("AA1"), 26u);
  EXPECT_EQ(column_of_ref("ZZ1"), 701u);
  EXPECT_EQ(column_of_ref("AAA1"), 702u);
  EXPECT_EQ(column_of_ref("XFD1048576"), 16383u);
  EXPECT_EQ(column_of_ref("Bx"), 1u);  // only the leading capitals count
  // A reference must begin with a capital letter, so the empty string and the absolute form with
  // "$" are both refused.
  EXPECT_THROW(column_of_ref(""), ReadError);
  EXPECT_THROW(column_of_ref("$A$1"), ReadError);
}

}  // namespace
}  // namespace lw
