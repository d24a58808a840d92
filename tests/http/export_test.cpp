// A group's history and list downloads: members only, and what a
// spreadsheet program reads from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lists/delimited.hpp"
#include "store/clock.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/temp_db.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened gives
// an empty text, which then fails the comparison with the expected rows.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    // The slash cannot stay in a file name; the test of the CSV header expects an underscore in
    // its place.
    gid = make_group(owner, "점심/팟");
    Db db = srv.db();
    // The memo holds a comma and quotes, so that it comes back whole only if the CSV is quoted
    // correctly. "=1+1" is a name that a spreadsheet could take for a formula.
    db.exec(
        "INSERT INTO restaurants (group_id, name, kind, category, memo) VALUES "
        "(" +
        g() +
        ", '김밥천국', 'meal', '분식', '참치, \"특\"'), "
        "(" +
        g() +
        ", '=1+1', 'meal', '', ''), "
        "(" +
        g() +
        ", '스타벅스', 'dessert', '카페', ''), "
        "(" +
        g() + ", '폐업한집', 'meal', '한식', '')");
    // Switched off after being listed, so that its visit remains while the place itself is gone
    // from the list.
    db.exec("UPDATE restaurants SET active = 0 WHERE name = '폐업한집'");
    // Inserted newest first, so the expected order cannot come from the ids. The visit without a
    // spin is the one shown with 아니오.
    db.exec(
        "INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES "
        "(" +
        g() +
        ", 'meal', '김밥천국', '2026-12-02', 7), "
        "(" +
        g() +
        ", 'dessert', '스타벅스', '2026-12-01', NULL), "
        "(" +
        g() + ", 'meal', '폐업한집', '2026-11-30', 3)");
  }
  std::string g() const { return std::to_string(gid); }
  std::string path(const std::string& what) const { return "/api/g/" + g() + "/" + what; }

  TestServer srv;
  Client owner{srv, "127.0.0.1"};
  int64_t gid = 0;
};

// Oldest day first. The category comes from the active list: 폐업한집 was stored with 한식 but is
// switched off, so its cell is empty.
const Rows HISTORY{
    {"날짜", "구분", "이름", "카테고리", "뽑기"},
    {"2026-11-30", "식사", "폐업한집", "", "예"},
    {"2026-12-01", "디저트·커피", "스타벅스", "카페", "아니오"},
    {"2026-12-02", "식사", "김밥천국", "분식", "예"},
};
// Meals come before desserts. The inactive place is left out, and so are the two new-place entries
// that each group is created with.
const Rows LIST{
    {"이름", "구분(식사/디저트)", "카테고리", "설명(선택)"},
    {"=1+1", "식사", "", ""},
    {"김밥천국", "식사", "분식", "참치, \"특\""},
    {"스타벅스", "디저트·커피", "카페", ""},
};

TEST_F(Exports, OnlyMembersDownload) {
  Client stranger(srv, "127.0.0.2");
  for (const char* what : {"history.xlsx", "history.csv", "list.xlsx", "list.csv"}) {
    expect_error(stranger.get(path(what)), 403, "이 그룹의 구성원이 아닙니다");
    EXPECT_EQ(owner.get(path(what)).status, 200) << what;
  }
  // A group that does not exist is answered like one the visitor is not in, for an administrator
  // too.
  expect_error(owner.get("/api/g/999/history.csv"), 403, "이 그룹의 구성원이 아닙니다");
}

TEST_F(Exports, CsvIsUtf8WithAMarkAndNoCellRunsAsAFormula) {
  HttpResponse r = owner.get(path("list.csv"));
  EXPECT_EQ(*r.header("Content-Type"), "text/csv; charset=utf-8");
  // The name is sent as percent-encoded UTF-8, with the day of the download at its end.
  EXPECT_EQ(*r.header("Content-Disposition"),
            "attachment; filename*=UTF-8''%EC%A0%90%EC%8B%AC_%ED%8C%9F_%EC%8B%9D%EB%8B%B9%EB%AA%A9%EB%A1%9D_" +
                std::string(current_moment(PcClock{}).today) + ".csv");
  // Checked with ASSERT because the reading below skips these three bytes, the UTF-8 byte order
  // mark.
  ASSERT_EQ(r.body.substr(0, 3), "\xEF\xBB\xBF");
  Rows rows = read_delimited(r.body.substr(3), ',');
  Rows want = LIST;
  // Row 0 is the heading, so this is the name "=1+1". The apostrophe in front makes the cell text
  // for a spreadsheet; the other cells stay as stored.
  want[1][0] = "'=1+1";
  EXPECT_EQ(rows, want);
  EXPECT_EQ(read_delimited(owner.get(path("history.csv")).body.substr(3), ','), HISTORY);
}

// A control character in one memo must not spoil the workbook for the whole
// group: the download imports again, with U+FFFD in that place, and the
// stored text stays as it was typed.
TEST_F(Exports, ControlCharactersInStoredTextsStillExportAWorkbookThatImports) {
  // Holds U+0002 and, as its last three bytes, U+FFFE. XML 1.0 allows neither, and a workbook is
  // made of XML.
  const std::string memo = "참치\x02김밥\xEF\xBF\xBE";
  ASSERT_EQ(owner.post(path("add"), JsonObject{{"name", "제어\x1F문자"}, {"memo", memo}}).status, 200);
  for (const char* what : {"list.xlsx", "history.xlsx"}) {
    HttpResponse r = owner.get(path(what));
    ASSERT_EQ(r.status, 200) << what;
    // A fresh group for each workbook, so that an import does not meet places already listed by
    // the other.
    int64_t other = make_group(owner, std::string("다른팟") + what);
    HttpResponse up = owner.post_text("/api/g/" + std::to_string(other) + "/upload?name=x.xlsx", r.body);
    EXPECT_EQ(up.status, 200) << what << " " << up.body;
  }
  Db db = srv.db();
  SQLite::Statement q(db, "SELECT memo FROM restaurants WHERE group_id = ? AND name = ?");
  q.bind(1, gid);
  q.bind(2, "제어\x1F문자");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), memo);
  // Finds the copy in the group that received the list. The place has no visit, so the history
  // workbook does not carry it.
  SQLite::Statement moved(db, "SELECT name, memo FROM restaurants WHERE group_id <> ? AND name LIKE '제어%'");
  moved.bind(1, gid);
  ASSERT_TRUE(moved.executeStep());
  EXPECT_EQ(moved.getColumn(0).getString(), "제어\xEF\xBF\xBD문자");
  // Each forbidden character became one U+FFFD, which takes three bytes in UTF-8, and the text
  // around it is unchanged.
  EXPECT_EQ(moved.getColumn(1).getString(), "참치\xEF\xBF\xBD김밥\xEF\xBF\xBD");
}

// A real spreadsheet program opens all four downloads with the rows above;
// the workbooks' cells are text, so "=1+1" stays a name there.
TEST_F(Exports, LibreOfficeReadsTheRows) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  TempDir temp;
  std::filesystem::path dir = temp.path();
  for (const char* what : {"history.xlsx", "history.csv", "list.xlsx", "list.csv"}) {
    std::string name = std::string("in_") + what;
    // The dot becomes part of the name: history.xlsx is saved as in_history_xlsx.xlsx and
    // history.csv as in_history_csv.csv. Their converted files then have different names and do
    // not overwrite each other.
    std::replace(name.begin(), name.end(), '.', '_');
    // Closed at the end of each round, so the bytes are on disk before the office program opens
    // the file.
    std::ofstream out(dir / (name + (std::string(what).ends_with(".csv") ? ".csv" : ".xlsx")), std::ios::binary);
    std::string bytes = owner.get(path(what)).body;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A profile of its own, so that no other running office instance is used.
  const std::string office = "cd " + dir.string() + " && timeout 120 soffice -env:UserInstallation=file://" +
                             dir.string() + "/profile --headless ";
  // "out" is relative to the temporary directory, because the command starts with a cd into it.
  const std::string to_csv = "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir out ";
  // The checks below read the converted files, so the test stops if the conversion failed.
  ASSERT_EQ(std::system((office + to_csv + "in_history_xlsx.xlsx in_list_xlsx.xlsx >/dev/null 2>&1").c_str()), 0);
  // CSV read as a spreadsheet program reads a file it is given: UTF-8, the
  // mark not part of the first cell.
  ASSERT_EQ(std::system((office + "--infilter='CSV:44,34,76,1' " + to_csv +
                         "in_history_csv.csv in_list_csv.csv >/dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(read_delimited(read_file(dir / "out" / "in_history_xlsx.csv"), ','), HISTORY);
  EXPECT_EQ(read_delimited(read_file(dir / "out" / "in_list_xlsx.csv"), ','), LIST);
  EXPECT_EQ(read_delimited(read_file(dir / "out" / "in_history_csv.csv"), ','), HISTORY);
  // In the CSV the apostrophe is part of the cell's text and comes back. The workbook marks its
  // cells as text and needs none, so it is compared with LIST itself.
  Rows list = LIST;
  list[1][0] = "'=1+1";
  EXPECT_EQ(read_delimited(read_file(dir / "out" / "in_list_csv.csv"), ','), list);
}

}  // namespace
}  // namespace lw::test
