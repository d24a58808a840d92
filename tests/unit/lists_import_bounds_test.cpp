// How many rows and fields one import reads before it gives up.
#include <gtest/gtest.h>

#include <string>

#include "lists/delimited.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw {
namespace {

std::string lines(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "p" + std::to_string(i) + "\n";
  return out;
}

using test::read_failure;

TEST(ImportBounds, RowsOfEitherReader) {
  EXPECT_EQ(read_delimited(lines(IMPORT_MAX_ROWS), ',').size(), IMPORT_MAX_ROWS);
  EXPECT_EQ(parse_upload("x.csv", lines(IMPORT_MAX_ROWS)).size(), IMPORT_MAX_ROWS);
  EXPECT_EQ(read_failure("x.csv", lines(IMPORT_MAX_ROWS + 1)), "행이 너무 많습니다 (최대 50000행)");
  EXPECT_EQ(read_failure("x.csv", std::string(IMPORT_MAX_ROWS + 1, '\n')), "행이 너무 많습니다 (최대 50000행)");

  std::string rows;
  for (size_t i = 0; i <= IMPORT_MAX_ROWS; ++i) rows += "<row><c r=\"A1\"><v>1</v></c></row>";
  EXPECT_EQ(read_failure("x.xlsx", test::workbook_of(rows)), "xl/worksheets/sheet1.xml: 행이 너무 많습니다 (최대 50000행)");
}

TEST(ImportBounds, FieldsOfDelimitedText) {
  EXPECT_EQ(read_delimited(std::string(DELIMITED_MAX_FIELDS - 1, ','), ',')[0].size(), DELIMITED_MAX_FIELDS);
  EXPECT_EQ(read_failure("x.csv", std::string(DELIMITED_MAX_FIELDS, ',')), "칸이 너무 많습니다 (최대 1000000칸)");
}

}  // namespace
}  // namespace lw
