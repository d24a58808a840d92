// From file bytes to list items: the choice of reader and the row rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw {
namespace {

// A list item written out for comparison: name|kind|category|memo, "-" for no kind.
std::string show(const ListItem& it) {
  return it.name + "|" + it.kind.value_or("-") + "|" + it.category.value_or("<none>") + "|" +
         it.memo.value_or("<none>");
}
std::vector<std::string> show(const std::vector<ListItem>& items) {
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(show(it));
  return out;
}

TEST(RowRules, OneRowAtATime) {
  struct Case {
    std::vector<std::string> cells;
    std::optional<std::string> want;  // nullopt: skipped
    size_t row = 1;
  };
  const std::string name35 = "가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사";
  const std::vector<Case> cases = {
      // Guessed layout for up to three cells.
      {{"김밥천국"}, "김밥천국|-||"},
      {{"스타벅스", "카페"}, "스타벅스|dessert||"},
      {{"스타벅스", "카페", "디저트"}, "스타벅스|dessert|디저트|"},
      {{"김밥천국", "분식", "식사"}, "김밥천국|meal|분식|"},
      {{"본죽", "분식", "맛있음"}, "본죽|-|분식|맛있음"},
      {{"본죽", "", "맛있음"}, "본죽|-|맛있음|"},
      {{"본죽", " 점심 ", " 한식 "}, "본죽|meal|한식|"},
      {{"빙수", "디저트·커피"}, "빙수|dessert||"},
      {{"빙수", "Dessert"}, "빙수|-|Dessert|"},  // matching is exact
      {{"빙수", "meal", "dessert"}, "빙수|meal|dessert|"},
      // Fixed layout for four cells and more.
      {{"본죽", "분식", "한식", "맛있음"}, "본죽|-|한식|맛있음"},
      {{"본죽", "", "한식", ""}, "본죽|-|한식|"},
      {{"본죽", "밥", "", "", "extra", "more"}, "본죽|meal||"},
      {{"본죽", "식사", "한식", "죽 전문"}, "본죽|meal|한식|죽 전문"},
      // Trimming, cutting and skipping.
      {{"  김밥  ", "\t카페\xE3\x80\x80"}, "김밥|dessert||"},
      {{name35}, name35.substr(0, 30 * 3) + "|-||"},
      {{"a", "x", std::string(25, 'c') + "  "}, "a|-|x|" + std::string(25, 'c')},
      {{"a", std::string(25, 'c')}, "a|-|" + std::string(20, 'c') + "|"},
      {{"a", "b", "c", "d", std::string(70, 'm')}, "a|-|c|d"},
      {{"a", "", "", std::string(70, 'm')}, "a|-||" + std::string(60, 'm')},
      {{}, std::nullopt},
      {{"", "분식", "한식"}, std::nullopt},
      {{"   ", "  "}, std::nullopt},
      {{"\xE2\x80\x8B"}, "\xE2\x80\x8B|-||"},  // U+200B is not white space
      // Header words mark row 0 only.
      {{"이름", "구분"}, std::nullopt, 0},
      {{"Name"}, std::nullopt, 0},
      {{"name"}, std::nullopt, 0},
      {{"식당명"}, std::nullopt, 0},
      {{"가게"}, std::nullopt, 0},
      {{" 식당 "}, std::nullopt, 0},
      {{"NAME"}, "NAME|-||", 0},
      {{"이름"}, "이름|-||", 1},
  };
  for (const auto& c : cases) {
    auto got = row_item(c.row, c.cells, c.cells.size());
    std::optional<std::string> shown;
    if (got) shown = show(*got);
    EXPECT_EQ(shown, c.want) << testing::PrintToString(c.cells) << " row " << c.row;
  }
  // A row's width decides the layout, also when only its first cells are given.
  EXPECT_EQ(show(*row_item(1, {"a", "카페", "c", ""}, 900)), "a|dessert|c|");
}

TEST(ParseUpload, FileExtensionPicksTheReader) {
  const std::vector<std::pair<std::string, std::string>> ext = {
      {"list.xlsx", ".xlsx"}, {"LIST.XLSM", ".xlsm"}, {"a.b.Csv", ".csv"}, {".xlsx", ""},
      {"..xlsx", ""},         {"noext", ""},          {"a.", "."},         {"dir.x/file", ".x/file"}};
  for (const auto& [name, want] : ext) EXPECT_EQ(file_extension(name), want) << name;

  std::string wb = test::workbook_of("<row><c r=\"A1\" t=\"inlineStr\"><is><t>김밥</t></is></c></row>");
  EXPECT_EQ(show(parse_upload("목록.XLSX", wb)), (std::vector<std::string>{"김밥|-||"}));
  EXPECT_EQ(show(parse_upload("a.xlsm", wb)), (std::vector<std::string>{"김밥|-||"}));
  // Any other name reads the bytes as text: a workbook under .csv fails
  // or yields noise, never its cells.
  for (std::string name : {"a.csv", "x.xls", ".xlsx", "a.xlsx.txt"}) {
    try {
      for (const auto& it : parse_upload(name, wb)) EXPECT_NE(it.name, "김밥") << name;
    } catch (const ReadError&) {
    }
  }
  EXPECT_THROW(parse_upload("a.xlsx", "이름\n김밥\n"), ReadError);
}

TEST(ParseUpload, TextFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"names alone get no kind", "김밥천국\n스타벅스\n", {"김밥천국|-||", "스타벅스|-||"}},
      {"semicolons", "a;카페;x\nb;c", {"a|dessert|x|", "b|-|c|"}},
      {"an empty first line: comma, and a later header word is a place",
       "\n이름\t구분\n김밥\t식사",
       {"이름\t구분|-||", "김밥\t식사|-||"}},
      {"a title line without delimiters: tab lines become one cell, cut to 30",
       "우리 팀 목록\n" + std::string(20, 'a') + "\t" + std::string(20, 'b'),
       {"우리 팀 목록|-||", std::string(20, 'a') + "\t" + std::string(9, 'b') + "|-||"}},
      {"header on row 0 after a BOM", "\xEF\xBB\xBFName,kind\nA,meal", {"A|meal||"}},
      {"empty rows count toward the row numbers", "\n이름", {"이름|-||"}},
      {"empty body", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(parse_upload("x.csv", c.bytes)), c.want);
  }
  EXPECT_THROW(parse_upload("x.csv", "김밥\r스타벅스"), ReadError);
}

TEST(ParseUpload, KoreanEncodingsAndSpreadsheetFiles) {
  EXPECT_EQ(show(parse_upload("cp949.csv", test::fixture("cp949.csv"))),
            (std::vector<std::string>{"김밥천국|meal|분식|참치김밥", "똠얌꿍|meal|태국|똠양꿍 맛집"}));
  for (std::string f : {"utf16le_bom.tsv", "utf16be_bom.tsv"})
    EXPECT_EQ(show(parse_upload(f, test::fixture(f))),
              (std::vector<std::string>{"스타벅스|dessert|커피|", "본죽|-|분식|맛있음"}))
        << f;
  EXPECT_EQ(show(parse_upload("lo_list.xlsx", test::fixture("lo_list.xlsx"))),
            (std::vector<std::string>{"김밥천국|meal|분식|참치김밥", "스타벅스|dessert||커피",
                                      "쉼표, 식당|meal|한식|따옴표 \"좋음\" & <태그>", "123|meal|45296|3"}));
  EXPECT_EQ(show(parse_upload("lo_sparse.xlsx", test::fixture("lo_sparse.xlsx"))),
            (std::vector<std::string>{"떡볶이|-||매움", "순대|-||", "냉면|meal||", "빙수|dessert|여름|"}));
  // The CSV the workbook was made from reads the same, except for the cells
  // the spreadsheet turned into numbers.
  EXPECT_EQ(show(parse_upload("lo_list.csv", test::fixture("lo_list.csv")))[3], "123|meal|2024-01-05|3");
}

}  // namespace
}  // namespace lw
