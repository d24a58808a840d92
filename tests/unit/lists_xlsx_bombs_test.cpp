// Workbooks whose cells would receive far more text than the package holds.
#include <gtest/gtest.h>

#include "lists/read_error.hpp"
#include "lists/xlsx_read.hpp"
#include "tests/attack/bombs.hpp"

namespace lw {
namespace {

void expect_output_bound(const std::string& package) {
  EXPECT_LT(package.size(), 80u * 1024) << "the bomb should stay small";
  try {
    read_xlsx(package);
    ADD_FAILURE() << "read without tripping the bound";
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("셀 글자가 모두 32 MiB를 넘습니다"), std::string::npos) << e.what();
  }
}

TEST(XlsxBounds, NestedInlineCellsCountTheirTextOncePerCell) { expect_output_bound(test::nested_inline_bomb()); }

TEST(XlsxBounds, RepeatedSharedStringCountsOncePerReference) { expect_output_bound(test::shared_string_bomb()); }

TEST(XlsxBounds, OutputJustUnderTheBoundStillReads) {
  // 31 references to a 1 MiB string: 31 MiB of cell text in all.
  auto rows = read_xlsx(test::shared_string_bomb(31, 1u << 20));
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows[30][0].size(), 1u << 20);
  // Nested inline cells below the bound each hold the text.
  rows = read_xlsx(test::nested_inline_bomb(3, 10));
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r, std::vector<std::string>{std::string(10, 'A')});
}

}  // namespace
}  // namespace lw
