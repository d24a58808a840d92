// The steered import over HTTP: a preview that writes nothing, the import of
// exactly what it showed for CSV, TSV, XLSX and pasted text, the undo of
// that import, and the plain upload answering as it always has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "lists/xlsx_write.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const Rows OWN_SHEET = {
    {"가게 이름", "음식 종류", "대표 메뉴", "가격", "거리"},
    {"홍콩반점", "중식", "짬뽕", "9000", "200m"},
    {"김밥천국", "분식", "참치김밥", "4000", "50m"},
    {"스시로", "일식", "연어초밥", "15000", "1km"},
};

std::string delimited(const Rows& rows, char sep) {
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) out += (i ? std::string(1, sep) : "") + r[i];
    out += "\r\n";
  }
  return out;
}

struct Form {
  std::string label;
  std::string file_name;  // empty: pasted
  std::string bytes;
};

std::vector<Form> forms() {
  return {{"csv", "ours.csv", delimited(OWN_SHEET, ',')},
          {"tsv", "ours.tsv", delimited(OWN_SHEET, '\t')},
          {"xlsx", "ours.xlsx", make_xlsx(OWN_SHEET)},
          {"paste", "", delimited(OWN_SHEET, '\t')}};
}

class ImportPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.mark_setup_done();
    gid = make_group(owner);
  }
  std::string act(const std::string& name) const { return "/api/g/" + std::to_string(gid) + "/" + name; }
  // The preview, or the import when preview is false, of a form with the
  // query (file) or body members (paste) given.
  HttpResponse send(const Form& f, bool preview, const std::string& columns = "", const std::string& skip = "") {
    if (f.file_name.empty()) {
      JsonObject body{{"text", f.bytes}};
      if (preview) body.emplace_back("preview", true);
      if (!columns.empty()) body.emplace_back("columns", columns);
      if (!skip.empty()) body.emplace_back("skip_first", skip == "1");
      return owner.post(act("paste"), body);
    }
    std::string q = "?name=" + f.file_name + (preview ? "&preview=1" : "");
    if (!columns.empty()) q += "&columns=" + columns;
    if (!skip.empty()) q += "&skip_first=" + skip;
    return owner.post_text(act("upload") + q, f.bytes);
  }
  // The group's listed places but the pseudo-places, by id.
  std::string listed() const {
    Db db = srv.db();
    SQLite::Statement q(db,
                        "SELECT name || '/' || kind || '/' || category || '/' || memo FROM restaurants "
                        "WHERE group_id = ? AND active = 1 AND name <> '안 가본 데 가기' ORDER BY id");
    q.bind(1, gid);
    std::string out;
    while (q.executeStep()) out += q.getColumn(0).getString() + ";";
    return out;
  }

  TestServer srv;
  Client owner{srv};
  int64_t gid = 0;
};

TEST_F(ImportPreview, ShowsTheRowsAndTheSuggestedColumnsWithoutWriting) {
  for (const Form& f : forms()) {
    SCOPED_TRACE(f.label);
    HttpResponse r = send(f, true);
    ASSERT_EQ(r.status, 200) << r.body;
    Json p = r.json();
    EXPECT_EQ(keys(p), (std::vector<std::string>{"ok", "rows", "width", "header", "auto", "columns", "skip_first",
                                                 "items", "count", "total"}));
    EXPECT_FALSE(p.get("auto")->as_bool());
    EXPECT_EQ(to_json(p.get("rows")->as_array().at(0)),
              "[\"가게 이름\", \"음식 종류\", \"대표 메뉴\", \"가격\", \"거리\"]");
    EXPECT_EQ(p.get("width")->as_int(), 5);
    EXPECT_TRUE(p.get("header")->as_bool());
    EXPECT_EQ(to_json(*p.get("columns")), "{\"name\": 0, \"kind\": -1, \"category\": 1, \"memo\": 2, \"closed\": -1}");
    EXPECT_TRUE(p.get("skip_first")->as_bool());
    EXPECT_EQ(to_json(*p.get("items")),
              "[{\"row\": 1, \"name\": \"홍콩반점\", \"kind\": \"\", \"category\": \"중식\", \"memo\": \"짬뽕\"}, "
              "{\"row\": 2, \"name\": \"김밥천국\", \"kind\": \"\", \"category\": \"분식\", \"memo\": \"참치김밥\"}, "
              "{\"row\": 3, \"name\": \"스시로\", \"kind\": \"\", \"category\": \"일식\", \"memo\": \"연어초밥\"}]");
    EXPECT_EQ(p.get("count")->as_int(), 3);
    EXPECT_EQ(p.get("total")->as_int(), 4);
    EXPECT_EQ(listed(), "");
  }
}

TEST_F(ImportPreview, ImportsExactlyWhatWasShownAndTakesItBack) {
  for (const Form& f : forms()) {
    SCOPED_TRACE(f.label);
    // The person moves the memo to the price column and keeps the header out.
    Json p = send(f, true, "0,-1,1,3", "1").json();
    std::string shown;
    for (const Json& it : p.get("items")->as_array())
      shown += it.get("name")->as_string() + "/meal/" + it.get("category")->as_string() + "/" +
               it.get("memo")->as_string() + ";";
    EXPECT_EQ(shown, "홍콩반점/meal/중식/9000;김밥천국/meal/분식/4000;스시로/meal/일식/15000;");

    HttpResponse r = send(f, false, "0,-1,1,3", "1");
    ASSERT_EQ(r.status, 200) << r.body;
    Json done = r.json();
    EXPECT_EQ(keys(done), (std::vector<std::string>{"ok", "added", "skipped", "ids"}));
    EXPECT_EQ(done.get("added")->as_int(), 3);
    EXPECT_EQ(listed(), shown);

    // The undo removes exactly those entries, also when one was removed and
    // brought back by this very import.
    r = owner.post(act("undo_import"), JsonObject{{"ids", *done.get("ids")}});
    EXPECT_EQ(r.body, "{\"ok\": true, \"removed\": 3}");
    EXPECT_EQ(listed(), "");
  }
}

TEST_F(ImportPreview, WithoutAHeaderEachRowIsReadByTheReadersOwnRules) {
  // The kind word stands in different columns: only the reader's per-row
  // guess gets both right, so that is what the preview offers and imports.
  const std::string text = "스타벅스\t카페\n김밥천국\t분식\t식사\n";
  Json p = owner.post(act("paste"), JsonObject{{"text", text}, {"preview", true}}).json();
  EXPECT_TRUE(p.get("auto")->as_bool());
  EXPECT_FALSE(p.get("header")->as_bool());
  EXPECT_FALSE(p.get("skip_first")->as_bool());
  EXPECT_EQ(to_json(*p.get("items")),
            "[{\"row\": 0, \"name\": \"스타벅스\", \"kind\": \"dessert\", \"category\": \"\", \"memo\": \"\"}, "
            "{\"row\": 1, \"name\": \"김밥천국\", \"kind\": \"meal\", \"category\": \"분식\", \"memo\": \"\"}]");
  Json done = owner.post(act("paste"), JsonObject{{"text", text}, {"columns", "auto"}, {"skip_first", false}}).json();
  EXPECT_EQ(done.get("added")->as_int(), 2);
  EXPECT_EQ(done.get("ids")->as_array().size(), 2u);
  EXPECT_EQ(listed(), "스타벅스/dessert//;김밥천국/meal/분식/;");
}

TEST_F(ImportPreview, TheTemplatesPreviewAsTheyImport) {
  for (const char* ext : {"csv", "tsv", "xlsx"}) {
    SCOPED_TRACE(ext);
    std::string bytes = owner.get(std::string("/template.") + ext).body;
    std::string q = std::string("?name=t.") + ext;
    Json p = owner.post_text(act("upload") + q + "&preview=1", bytes).json();
    EXPECT_TRUE(p.get("skip_first")->as_bool());
    EXPECT_EQ(to_json(*p.get("columns")), "{\"name\": 0, \"kind\": 1, \"category\": 2, \"memo\": 3, \"closed\": -1}");
    EXPECT_EQ(p.get("count")->as_int(), 5);
    Json done = owner.post_text(act("upload") + q + "&columns=0,1,2,3&skip_first=1", bytes).json();
    EXPECT_EQ(done.get("added")->as_int(), 5);
    const std::string as_steered = listed();
    ASSERT_EQ(owner.post(act("undo_import"), JsonObject{{"ids", *done.get("ids")}}).status, 200);
    EXPECT_EQ(owner.post_text(act("upload") + q, bytes).body, "{\"ok\": true, \"added\": 5, \"skipped\": 0}");
    EXPECT_EQ(listed(), as_steered);
    Db db = srv.db();
    db.exec("UPDATE restaurants SET active = 0 WHERE name <> '안 가본 데 가기'");
  }
}

TEST_F(ImportPreview, TheClosedDaysOfTheListDownloadReadBackInTheirColumn) {
  const std::string csv = "이름,구분,카테고리,설명,휴무일\r\n본죽,식사,한식,,\"월, 수\"\r\n";
  Json p = owner.post_text(act("upload") + "?name=list.csv&preview=1", csv).json();
  EXPECT_EQ(to_json(*p.get("columns")), "{\"name\": 0, \"kind\": 1, \"category\": 2, \"memo\": 3, \"closed\": 4}");
  Json done = owner.post_text(act("upload") + "?name=list.csv&columns=0,1,2,3,4&skip_first=1", csv).json();
  ASSERT_EQ(done.get("added")->as_int(), 1) << to_json(done);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM closed_days WHERE restaurant_id = ?",
                   {done.get("ids")->as_array()[0].as_int()}),
            2);
  // A cell that names no weekday is refused, as the plain upload refuses it.
  HttpResponse bad = owner.post_text(act("upload") + "?name=list.csv&columns=0,1,2,3,4&skip_first=1",
                                     "이름,구분,카테고리,설명,휴무일\r\n국밥,식사,한식,,가끔\r\n");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error().rfind("파일을 읽지 못했습니다: 2번째 줄의 휴무일", 0), 0u) << bad.body;
}

TEST_F(ImportPreview, TheUndoLeavesWhatWasThereBefore) {
  ASSERT_EQ(owner.post(act("add"), JsonObject{{"name", "김밥천국"}, {"category", "분식"}}).status, 200);
  const Form csv = forms()[0];
  Json done = send(csv, false, "0,-1,1,2", "1").json();
  EXPECT_EQ(done.get("added")->as_int(), 2);
  EXPECT_EQ(done.get("skipped")->as_int(), 1);
  EXPECT_EQ(done.get("ids")->as_array().size(), 2u);
  EXPECT_EQ(owner.post(act("undo_import"), JsonObject{{"ids", *done.get("ids")}}).body,
            "{\"ok\": true, \"removed\": 2}");
  // The entry that was there stays; the blank memo the import filled in
  // (as every import fills blanks) stays filled.
  EXPECT_EQ(listed(), "김밥천국/meal/분식/참치김밥;");
  // Done twice, nothing more goes.
  EXPECT_EQ(owner.post(act("undo_import"), JsonObject{{"ids", *done.get("ids")}}).body,
            "{\"ok\": true, \"removed\": 0}");
  expect_error(owner.post(act("undo_import"), JsonObject{}), 400, "되돌릴 식당이 없습니다");
}

TEST_F(ImportPreview, ThePlainUploadAnswersAsItAlwaysHas) {
  // The reader's own rules: "가게 이름" is no header word, so it becomes a
  // place, and five columns are read as name, kind, category, memo.
  for (const Form& f : forms()) {
    SCOPED_TRACE(f.label);
    HttpResponse r = send(f, false);
    if (f.label == "csv") {
      EXPECT_EQ(r.body, "{\"ok\": true, \"added\": 4, \"skipped\": 0}");
      EXPECT_EQ(listed(),
                "가게 이름/meal/대표 "
                "메뉴/가격;홍콩반점/meal/짬뽕/9000;김밥천국/meal/참치김밥/4000;스시로/meal/연어초밥/15000;");
    } else {
      EXPECT_EQ(r.body, "{\"ok\": true, \"added\": 0, \"skipped\": 4}");
    }
  }
}

TEST_F(ImportPreview, RefusalsWriteNothing) {
  const Form csv = forms()[0];
  expect_error(send(csv, false, "0,1,2"), 400, "가져올 열을 다시 고르세요: 열 선택이 올바르지 않습니다");
  expect_error(send(csv, true, "-1,0,1,2"), 400, "가져올 열을 다시 고르세요: 열 선택이 올바르지 않습니다");
  // A name column with nothing in it gives no place.
  expect_error(send(csv, false, "6,-1,-1,-1"), 400, "읽을 식당이 없습니다. 양식을 확인하세요");
  // The same reading failures as the upload.
  HttpResponse bad = owner.post_text(act("upload") + "?name=x.xlsx&preview=1", "not a workbook");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error().rfind("파일을 읽지 못했습니다: ", 0), 0u) << bad.body;
  // An empty file previews as no rows.
  EXPECT_EQ(to_json(*owner.post_text(act("upload") + "?name=x.csv&preview=1", "").json().get("rows")), "[]");
  // The preview is the editors' as the import is.
  Client mate(srv);
  ASSERT_EQ(mate.post("/api/join", JsonObject{{"code", group_code(srv, gid)}, {"nick", "지은"}}).status, 200);
  ASSERT_EQ(owner.post(act("settings"), JsonObject{{"include_new", 1}, {"exclude_week", 1}}).status, 200);
  expect_error(mate.post_text(act("upload") + "?name=x.csv&preview=1", csv.bytes), 403,
               "이 그룹은 방장만 식당을 바꿀 수 있습니다");
  expect_error(mate.post(act("undo_import"), JsonObject{{"ids", JsonArray{Json(int64_t{1})}}}), 403,
               "이 그룹은 방장만 식당을 바꿀 수 있습니다");
  EXPECT_EQ(listed(), "");
}

}  // namespace
}  // namespace lw::test
