// The steered import: reading a column choice, telling a person's own header
// from a first place, the columns suggested, and one row under a choice.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lists/import_columns.hpp"

namespace lw {
namespace {

using Row = std::vector<std::string>;

// A choice as the text parse_column_map reads, so a failure shows it whole.
std::string column_map_text(const ColumnMap& m) {
  if (m.reader) return "auto";
  return std::to_string(m.name) + "," + std::to_string(m.kind) + "," + std::to_string(m.category) + "," +
         std::to_string(m.memo) + (m.closed >= 0 ? "," + std::to_string(m.closed) : "");
}

TEST(ColumnMap, ReadsFourColumnsInRange) {
  const std::vector<std::pair<std::string, std::optional<ColumnMap>>> cases = {
      {"0,-1,1,2", ColumnMap{0, -1, 1, 2}},
      {"3,2,1,0", ColumnMap{3, 2, 1, 0}},
      {"7,7,7,7", ColumnMap{7, 7, 7, 7}},
      {"-1,0,1,2", std::nullopt},  // a name column is needed
      {"8,0,1,2", std::nullopt},
      {"0,1,2", std::nullopt},
      {"0,1,2,3,4,5", std::nullopt},
      {"0,1,,3", std::nullopt},
      {"0,1,2,3,4", ColumnMap{0, 1, 2, 3, 4}},  // with the closed days
      {"0, 1,2,3", std::nullopt},
      {"0,1,2,x", std::nullopt},
      {"0,-2,1,2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(parse_column_map(text), want) << text;
    if (want) {
      EXPECT_EQ(column_map_text(*want), text);
    }
  }
}

TEST(ColumnMap, TellsAHeaderFromAFirstPlace) {
  const std::vector<std::pair<Row, bool>> cases = {
      {{"가게 이름", "음식 종류", "대표 메뉴", "가격", "거리"}, true},
      {{"이름", "종류"}, true},  // a header word of the reader
      {{"Name"}, true},
      {{"식당명", "분류", "메모"}, true},
      {{"store name", "category", "memo"}, true},
      {{"김밥천국", "분식", "참치김밥"}, false},
      {{"이름난 국밥", "한식"}, false},  // one hint word alone is a place
      {{"홍콩반점", "중식 종류 많음", "메뉴 다양"}, false},
      {{"  "}, false},
      {{}, false},
  };
  for (const auto& [row, want] : cases) EXPECT_EQ(looks_like_header(row), want) << (row.empty() ? "" : row[0]);
}

TEST(ColumnMap, SuggestsFromTheHeaderElseTheReadersLayout) {
  struct Case {
    std::vector<Row> rows;
    bool header;
    ColumnMap want;
  };
  const std::vector<Case> cases = {
      {{{"가게 이름", "음식 종류", "대표 메뉴", "가격", "거리"}, {"홍콩반점", "중식", "짬뽕", "9000", "200m"}},
       true,
       {0, -1, 1, 2}},
      {{{"메모", "상호", "구분", "분류"}, {"맛있음", "본죽", "식사", "죽"}}, true, {1, 2, 3, 0}},
      // The list download's closed days read back in their column.
      {{{"이름", "구분", "카테고리", "설명", "휴무일"}, {"본죽", "식사", "한식", "", "월, 수"}}, true, {0, 1, 2, 3, 4}},
      // The system's own template reads as it always has.
      {{{"이름", "구분(식사/디저트)", "카테고리", "설명(선택)"}, {"김밥천국", "식사", "분식", "참치김밥이 맛있음"}},
       true,
       {0, 1, 2, 3}},
      {{{"이름", "식당 이름"}, {"a", "b"}}, true, {0, -1, -1, -1}},
      // The reader's fixed layout for four or more columns.
      {{{"김밥천국", "식사", "분식", "참치김밥이 맛있음"}}, false, {0, 1, 2, 3}},
      // Fewer: a column of kind words is the kind.
      {{{"김밥천국", "분식", "식사"}, {"스타벅스", "카페", "디저트"}, {"본죽", "죽", ""}}, false, {0, 2, 1, -1}},
      {{{"김밥천국", "분식", "맛있음"}}, false, {0, -1, 1, 2}},
      {{{"김밥천국"}, {"본죽"}}, false, {0, -1, -1, -1}},
      {{}, false, {0, -1, -1, -1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(column_map_text(suggest_columns(c.rows, c.header)), column_map_text(c.want))
        << (c.rows.empty() || c.rows[0].empty() ? "" : c.rows[0][0]);
}

TEST(ColumnMap, ReadsOneRowUnderTheChoice) {
  const Row row = {" 홍콩반점 ", "중식", "짬뽕이 맛있는 집", "디저트", ""};
  auto item = mapped_item(row, ColumnMap{0, 3, 1, 2});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name, "홍콩반점");
  EXPECT_EQ(item->kind.value_or("<none>"), "dessert");
  EXPECT_EQ(item->category.value_or(""), "중식");
  EXPECT_EQ(item->memo.value_or(""), "짬뽕이 맛있는 집");
  // A kind cell that names no kind leaves the default kind.
  EXPECT_FALSE(mapped_item(row, ColumnMap{0, 1, -1, -1})->kind);
  // Columns past the row's end are empty; an empty name cell gives nothing.
  EXPECT_EQ(mapped_item(row, ColumnMap{0, -1, 7, -1})->category.value_or("x"), "");
  EXPECT_FALSE(mapped_item(row, ColumnMap{4, -1, -1, -1}));
  EXPECT_FALSE(mapped_item(row, ColumnMap{6, -1, -1, -1}));
  // Lengths are cut like every import's.
  auto long_item = mapped_item({std::string(40, 'a'), std::string(30, 'b')}, ColumnMap{0, -1, 1, -1});
  EXPECT_EQ(long_item->name, std::string(30, 'a'));
  EXPECT_EQ(*long_item->category, std::string(20, 'b'));
}

TEST(ColumnMap, SkipsTheFirstRowThatIsNotBlank) {
  const std::string csv = "\n , \n가게 이름,음식 종류\n홍콩반점,중식\n\n본죽,죽\n";
  auto items = parse_mapped("x.csv", csv, ColumnMap{0, -1, 1, -1}, true);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "홍콩반점");
  EXPECT_EQ(items[1].name, "본죽");
  EXPECT_EQ(parse_mapped("x.csv", csv, ColumnMap{0, -1, 1, -1}, false).size(), 3u);
}

}  // namespace
}  // namespace lw
