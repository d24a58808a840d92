// How many rows and fields one import reads before it gives up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "lists/delimited.hpp"
#include "lists/import_turns.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw {
namespace {

// Builds inputs exactly at a limit and one past it, and expects the first to be read and the
// second to fail with the Korean message that names the limit. The turn test holds two import
// turns, then checks what further requests get. Its outcome depends on which turns are still alive
// at each step.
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
  // The `<=` makes one row more than the limit.
  for (size_t i = 0; i <= IMPORT_MAX_ROWS; ++i) rows += "<row><c r=\"A1\"><v>1</v></c></row>";
  EXPECT_EQ(read_failure("x.xlsx", test::workbook_of(rows)),
            "xl/worksheets/sheet1.xml: 행이 너무 많습니다 (최대 50000행)");
}

TEST(ImportBounds, FieldsOfDelimitedText) {
  // N commas separate N + 1 empty fields, so 999999 commas give exactly the 1000000 allowed.
  EXPECT_EQ(read_delimited(std::string(DELIMITED_MAX_FIELDS - 1, ','), ',')[0].size(), DELIMITED_MAX_FIELDS);
  EXPECT_EQ(read_failure("x.csv", std::string(DELIMITED_MAX_FIELDS, ',')), "칸이 너무 많습니다 (최대 1000000칸)");
}

TEST(ImportBounds, TwoImportsAreReadAtOnceAndAThirdWaitsItsTurn) {
  using std::chrono::milliseconds;
  // Held by pointer so that the thread below can end this turn early.
  auto first = std::make_unique<ImportTurn>(milliseconds(0));
  ImportTurn second(milliseconds(0));
  ASSERT_TRUE(first->taken());
  ASSERT_TRUE(second.taken());
  EXPECT_FALSE(ImportTurn(milliseconds(20)).taken());
  // A turn given back while a third import waits goes to it.
  std::thread done([&] {
    std::this_thread::sleep_for(milliseconds(50));
    first.reset();
  });
  ImportTurn third(milliseconds(5000));
  done.join();
  EXPECT_TRUE(third.taken());
  // The second and third turns are still held here.
  EXPECT_FALSE(ImportTurn(milliseconds(0)).taken());
}

}  // namespace
}  // namespace lw
