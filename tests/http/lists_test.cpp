// List import, template downloads and list codes over HTTP.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "lists/list_code.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/test_server.hpp"
#include "tests/unit/lists_fixtures.hpp"

namespace lw::test {
namespace {

// Expected messages are kept as full text and compared word for word, so a change to the server's
// wording has to be made here too.
const std::string NOT_MEMBER = "이 그룹의 구성원이 아닙니다";
const std::string EDITORS_ONLY = "이 그룹은 방장만 식당을 바꿀 수 있습니다";
const std::string BAD_CODE = "목록 공유코드가 올바르지 않습니다";

// rfind with start position 0 can match at the very beginning and nowhere else, so a result of 0
// means the message starts with the prefix. It suits answers whose fixed lead-in is followed by a
// reason that varies.
void expect_error_prefix(const HttpResponse& r, int status, const std::string& prefix) {
  EXPECT_EQ(r.status, status) << r.body;
  EXPECT_EQ(r.error().rfind(prefix, 0), 0u) << r.body;
}
// The body is compared as exact text, so key order and the blank after each colon and comma are
// part of what is checked. "added" also counts a removed place that comes back, and "skipped"
// counts rows that were read but put no new place on the list.
void expect_merged(const HttpResponse& r, int added, int skipped) {
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body,
            "{\"ok\": true, \"added\": " + std::to_string(added) + ", \"skipped\": " + std::to_string(skipped) + "}");
}

TEST(TemplateDownload, ThreeForms) {
  TestServer srv;
  Client c(srv);
  // The value stops after the dot so that each form appends its own extension. The part after
  // UTF-8'' is the Korean file name in percent-encoded UTF-8.
  const std::string disposition =
      "attachment; filename*=UTF-8''%EC%8B%9D%EB%8B%B9%EB%AA%A9%EB%A1%9D_%EC%96%91%EC%8B%9D.";
  for (std::string ext : {"csv", "tsv"}) {
    HttpResponse r = c.get("/template." + ext + "?ignored=1");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(*r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(*r.header("Content-Disposition"), disposition + ext);
    EXPECT_EQ(*r.header("Cache-Control"), "no-store");
    // One length fits both text forms because they differ in nothing but the separator, and a
    // comma and a tab are one byte each.
    EXPECT_EQ(*r.header("Content-Length"), "280");
    std::string sep = ext == "csv" ? "," : "\t";
    // The text starts with the three-byte UTF-8 byte order mark. The header check below therefore
    // starts at offset 3, and its length is the position of the first CRLF plus 2 to take in the
    // line end, minus the 3 bytes passed over.
    EXPECT_EQ(r.body.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(r.body.substr(3, r.body.find("\r\n") + 2 - 3),
              "이름" + sep + "구분(식사/디저트)" + sep + "카테고리" + sep + "설명(선택)\r\n");
    std::string last = "투썸플레이스" + sep + "디저트" + sep + "베이커리" + sep + "케이크\r\n";
    EXPECT_EQ(r.body.substr(r.body.size() - last.size()), last);
  }
  HttpResponse x = c.get("/template.xlsx");
  ASSERT_EQ(x.status, 200);
  EXPECT_EQ(*x.header("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(*x.header("Content-Disposition"), disposition + "xlsx");
  // A ZIP local file header starts with PK\x03\x04 and holds the entry's name from byte 30.
  // Reading 19 characters there shows that [Content_Types].xml is the first entry of the package.
  EXPECT_EQ(x.body.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(x.body.substr(30, 19), "[Content_Types].xml");

  // The path has to match exactly: capitals, another extension, no extension and a trailing slash
  // each lead to the 404 answer.
  for (std::string path : {"/template.XLSX", "/template.xls", "/template", "/template.csv/"})
    expect_error(c.get(path), 404, "없는 주소입니다");
}

// One server with two groups of the same owner. The mate joins the first group but not the second,
// and the stranger joins neither, so the three clients cover managing, plain membership and no
// membership.
class Lists : public ::testing::Test {
 protected:
  Lists() : owner(srv), mate(srv), stranger(srv) {
    srv.mark_setup_done();
    gid = make_group(owner, "점심팟");
    other = make_group(owner, "저녁팟");
    EXPECT_EQ(mate.post("/api/join", JsonObject{{"code", group_code(srv, gid)}}).status, 200);
  }

  std::string act(int64_t group) { return "/api/g/" + std::to_string(group) + "/"; }
  // A null client stands for the owner, here and in the two helpers below. The query carries the
  // file name, and left empty it sends no name at all.
  HttpResponse upload(const std::string& bytes, const std::string& query = "", Client* who = nullptr) {
    return (who ? *who : owner).post_text(act(gid) + "upload" + query, bytes);
  }
  HttpResponse paste(const JsonObject& body, Client* who = nullptr) {
    return (who ? *who : owner).post(act(gid) + "paste", body);
  }
  // The code is taken as Json rather than as a string so that tests can send numbers, arrays and
  // null in its place.
  HttpResponse import_code(int64_t group, const Json& code, Client* who = nullptr) {
    return (who ? *who : owner).post(act(group) + "import", JsonObject{{"code", code}});
  }
  std::string export_code(int64_t group, int64_t* count = nullptr) {
    HttpResponse r = owner.get(act(group) + "export");
    EXPECT_EQ(r.status, 200) << r.body;
    Json j = r.json();
    if (count) *count = j.get("count")->as_int();
    return j.get("code")->as_string();
  }

  // The group's entries as "name|kind|category|memo|active", in name order.
  std::vector<std::string> entries(int64_t group) {
    // Rows are read straight from the database, so a removed place still shows up, ending in |0.
    // The built-in place 안 가본 데 가기 is left out, which lets a group without added places compare as
    // empty.
    Db db = srv.db();
    SQLite::Statement q(db,
                        "SELECT name, kind, category, memo, active FROM restaurants WHERE group_id = ? "
                        "AND name <> '안 가본 데 가기' ORDER BY name, kind");
    q.bind(1, group);
    std::vector<std::string> out;
    while (q.executeStep())
      out.push_back(q.getColumn(0).getString() + "|" + q.getColumn(1).getString() + "|" + q.getColumn(2).getString() +
                    "|" + q.getColumn(3).getString() + "|" + std::to_string(q.getColumn(4).getInt64()));
    return out;
  }
  // There is no WHERE clause, so the setting changes for both groups at once.
  void set_member_edit(int v) {
    Db db = srv.db();
    db.exec("UPDATE groups SET member_edit = " + std::to_string(v));
  }

  // The server is declared before the clients because members are built in declaration order and
  // destroyed in reverse: it exists before a client is bound to it and outlives them all.
  TestServer srv;
  Client owner, mate, stranger;
  int64_t gid = 0, other = 0;
};

// The five sample rows of the template, written in the format and name order that entries()
// returns.
const std::vector<std::string> SAMPLES = {"김밥천국|meal|분식|참치김밥이 맛있음|1", "본죽|meal|한식|죽 전문|1",
                                          "스시로|meal|일식|회전초밥|1", "스타벅스|dessert|카페|커피|1",
                                          "투썸플레이스|dessert|베이커리|케이크|1"};

// The mate uploads each template first, which also shows that a plain member may edit under the
// default setting. The owner then sends the same bytes again, and all five rows are skipped as
// known.
TEST_F(Lists, EveryTemplateUploadsUnchanged) {
  for (std::string ext : {"csv", "tsv", "xlsx"}) {
    SCOPED_TRACE(ext);
    std::string bytes = owner.get("/template." + ext).body;
    // The file name as a browser sends it: the Korean name percent-encoded.
    std::string name = "%EC%8B%9D%EB%8B%B9%EB%AA%A9%EB%A1%9D_%EC%96%91%EC%8B%9D." + ext;
    Db db = srv.db();
    // The rows are deleted outright between formats. Otherwise the second format would find the
    // first one's places and report 0 added instead of 5.
    db.exec("DELETE FROM restaurants WHERE name <> '안 가본 데 가기'");
    expect_merged(upload(bytes, "?name=" + name, &mate), 5, 0);
    EXPECT_EQ(entries(gid), SAMPLES);
    expect_merged(upload(bytes, "?name=" + name), 0, 5);
  }
}

// The four files go into the same list one after another, so each count depends on the uploads
// before it. The additions 2 + 2 + 2 + 4 give the ten rows compared at the end.
TEST_F(Lists, UploadReadsRealFiles) {
  expect_merged(upload(fixture("cp949.csv"), "?name=list.csv"), 2, 0);
  expect_merged(upload(fixture("utf16le_bom.tsv"), "?name=list.txt"), 2, 0);
  // 김밥천국 and 스타벅스 are there already; 스타벅스 gets its blank memo filled.
  expect_merged(upload(fixture("lo_list.xlsx"), "?name=LIST.XLSX"), 2, 2);
  // The extensions .xlsm and, just above, .XLSX in capitals are read as workbooks as well.
  expect_merged(upload(fixture("lo_sparse.xlsx"), "?name=sparse.xlsm"), 4, 0);
  EXPECT_EQ(entries(gid),
            (std::vector<std::string>{
                "123|meal|45296|3|1", "김밥천국|meal|분식|참치김밥|1", "냉면|meal|||1", "떡볶이|meal||매움|1",
                "똠얌꿍|meal|태국|똠양꿍 맛집|1", "본죽|meal|분식|맛있음|1", "빙수|dessert|여름||1", "순대|meal|||1",
                "쉼표, 식당|meal|한식|따옴표 \"좋음\" & <태그>|1", "스타벅스|dessert|커피|커피|1"}));
}

// Two kinds of refusal are told apart: input that reads well but names no place gets the message
// about the form, while input that cannot be read gets the READ prefix. Both answer 400 and leave
// the list empty.
TEST_F(Lists, UploadFailuresWriteNothing) {
  const std::string READ = "파일을 읽지 못했습니다: ";
  expect_error(upload(""), 400, "읽을 식당이 없습니다. 양식을 확인하세요");
  // A header, a row with a kind but no name, and a line of blanks leave nothing to add, so this
  // counts as an empty list rather than a read error.
  expect_error(upload("이름,구분\n,식사\n   \n"), 400, "읽을 식당이 없습니다. 양식을 확인하세요");
  // A carriage return without a line feed is not taken as a line break. The whole file is refused,
  // rather than split into two places.
  expect_error_prefix(upload("김밥\r스타벅스", "?name=a.csv"), 400, READ);
  expect_error_prefix(upload("not a zip", "?name=a.xlsx"), 400, READ);
  // The second line is 131073 characters long, one more than 128 × 1024, and it makes the file
  // unreadable although the first line alone would be a good row.
  expect_error_prefix(upload("김밥\n" + std::string(131073, 'x')), 400, READ);
  expect_error_prefix(upload(zip_of({{"xl/workbook.xml", "<workbook/>"}}), "?name=a.xlsx"), 400, READ);
  // A good first rows do not survive a later failure: the read fails as a whole.
  expect_error_prefix(upload(workbook_of("<row><c r=\"A1\" t=\"inlineStr\"><is><t>김밥</t></is></c></row>"
                                         "<row><c r=\"AAAA2\"/></row>"),
                             "?name=a.xlsx"),
                      400, READ);
  // A small package that inflates past the part bound.
  std::string bomb = zip_of({{"xl/worksheets/sheet1.xml", sheet_xml(std::string(33u << 20, ' '))}});
  // The sheet is padded with 33 × 2^20 = 34,603,008 spaces, which compress to very little, so the
  // refusal has to come from the inflated size and not from the size of the upload.
  expect_error_prefix(upload(bomb, "?name=bomb.xlsx"), 400, READ);
  // Several of the refused bodies began with a good row for 김밥, so an empty list here shows that
  // rows are not written while the rest is still being read.
  EXPECT_TRUE(entries(gid).empty());

  // Without a name (or a blank one) the body is text, so a workbook is no workbook.
  std::string wb = owner.get("/template.xlsx").body;
  // A plus sign in a query stands for a blank, so the second name is blank. The loop leaves the
  // exact status open: it rules out a server error and a sample place landing in the list.
  for (std::string q : {"", "?name=+", "?name=a.csv"}) {
    HttpResponse r = upload(wb, q);
    EXPECT_NE(r.status, 500) << r.body;
    for (const auto& e : entries(gid)) EXPECT_EQ(e.find("김밥천국"), std::string::npos);
  }
}

TEST_F(Lists, BinaryFilesAreRefusedAndAddNothing) {
  const std::string READ = "파일을 읽지 못했습니다: ";
  const std::string SAVE_AS = "Excel 통합 문서(.xlsx)나 CSV로 저장해서 다시 올려 주세요";
  // An Excel 97-2003 workbook saved by LibreOffice from lo_list.csv: read as
  // text it would add a row of noise.
  const std::string xls = fixture("lo_list.xls");
  // The length 16 is given explicitly because the bytes contain NULs, and a string built from the
  // bare literal would end at the first of them.
  const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  // Names and contents are mixed on purpose. The same .xls bytes come under their own extension,
  // as .xlsx and without a name, and the last case is good text under a workbook's name, so
  // neither a fitting name nor readable text is enough alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"?name=%EC%98%9B%EB%82%A0%EB%AA%A9%EB%A1%9D.xls", xls},  // 옛날목록.xls
      {"?name=list.xlsx", xls},
      {"", xls},
      {"?name=menu.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"},
      {"?name=photo.png", png},
      {"?name=list.csv", png},
      {"?name=list.xlsx", zip_of({{"word/document.xml", "<document/>"}})},
      {"?name=list.xlsx", "이름,구분\n김밥천국,식사\n"},
  };
  for (const auto& [query, bytes] : cases) {
    SCOPED_TRACE(query);
    HttpResponse r = upload(bytes, query, &mate);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.error().rfind(READ, 0), 0u) << r.body;
    EXPECT_NE(r.error().find(SAVE_AS), std::string::npos) << r.body;
  }
  // Here the message is compared whole, to pin the specific reason given for the old format and
  // for documents locked with a password.
  EXPECT_EQ(upload(xls, "?name=a.xls").error(),
            READ + "예전 엑셀 형식(.xls)이나 암호가 걸린 문서는 읽을 수 없습니다. " + SAVE_AS);
  // A download cut short answers in Korean too, without the ZIP library's words.
  std::string cut = fixture("lo_list.xlsx");
  // A ZIP archive keeps its directory at the end, so half a file still starts like a workbook but
  // cannot be opened. The exact comparison also shows that this answer lacks the advice to save in
  // another format.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(upload(cut, "?name=list.xlsx").error(),
            READ + "XLSX(ZIP) 파일을 열 수 없습니다 (ZIP 형식이 아니거나 끝이 잘렸습니다)");
  EXPECT_TRUE(entries(gid).empty());
  // The same list as a workbook or as text still reads.
  expect_merged(upload(fixture("lo_list.xlsx"), "?name=list.xlsx"), 4, 0);
  // Zero added and four skipped means that the text form yields the same four places as the
  // workbook uploaded just before.
  expect_merged(upload(fixture("lo_list.csv"), "?name=list.csv"), 0, 4);
}

TEST_F(Lists, Paste) {
  // The kind sent beside the text fills in for rows that name none: 스타벅스 becomes dessert, while
  // 김밥천국 keeps its own 식사 and is stored as meal.
  expect_merged(paste({{"text", "투썸플레이스\t디저트\t카페\n스타벅스\n김밥천국\t식사"}, {"kind", "dessert"}}), 3, 0);
  // The byte order mark is dropped from the name. The Korean word 디저트, understood in a row, is not
  // understood as the default kind, so 본죽 ends up as meal.
  expect_merged(paste({{"text",
                        "\xEF\xBB\xBF"
                        "본죽"},
                       {"kind", "디저트"}},
                      &mate),
                1, 0);
  // The line "Name" is taken as a header and not counted. A number as the default kind falls back
  // to meal without an error, unlike the array and the object tried further down.
  expect_merged(paste({{"text", "Name\n스시로"}, {"kind", 5}}), 1, 0);
  EXPECT_EQ(entries(gid), (std::vector<std::string>{"김밥천국|meal|||1", "본죽|meal|||1", "스시로|meal|||1",
                                                    "스타벅스|dessert|||1", "투썸플레이스|dessert|카페||1"}));

  // Each of these empty values, a missing text included, counts as no text at all and gets a 400.
  // The non-empty 5 and true below are type errors and get a 500.
  for (const Json& empty : {Json(""), Json(nullptr), Json(false), Json(0), Json(JsonArray{}), Json(JsonObject{})})
    expect_error(paste({{"text", empty}}), 400, "읽을 식당이 없습니다");
  expect_error(paste(JsonObject{}), 400, "읽을 식당이 없습니다");

  // Reading failures and values of the wrong type are server errors here.
  expect_error_prefix(paste({{"text", "라멘\r우동"}}), 500, "서버 오류: ");
  expect_error_prefix(paste({{"text", 5}}), 500, "서버 오류: ");
  expect_error_prefix(paste({{"text", true}}), 500, "서버 오류: ");
  expect_error_prefix(paste({{"text", JsonArray{Json("라멘")}}}), 500, "서버 오류: ");
  expect_error_prefix(paste({{"text", "라멘"}, {"kind", JsonArray{}}}), 500, "서버 오류: ");
  expect_error_prefix(paste({{"text", "라멘"}, {"kind", JsonObject{}}}), 500, "서버 오류: ");
  expect_error(owner.post_text(act(gid) + "paste", "{\"text\": \"라멘\\ud800\"}"), 500,
               "서버 오류: 짝이 없는 서로게이트 문자가 든 텍스트입니다");
  EXPECT_EQ(entries(gid).size(), 5u);
}

TEST_F(Lists, EditGateAndMembership) {
  set_member_edit(0);
  expect_error(upload("라멘", "", &mate), 403, EDITORS_ONLY);
  expect_error(paste({{"text", "라멘"}}, &mate), 403, EDITORS_ONLY);
  // The owner takes the code, so the refusal on the next line is about the mate's right to edit
  // and not about a bad code.
  std::string code = export_code(gid);
  expect_error(import_code(gid, code, &mate), 403, EDITORS_ONLY);
  EXPECT_EQ(mate.get(act(gid) + "export").status, 200);  // every member may export
  expect_merged(paste({{"text", "라멘"}}), 1, 0);        // the owner manages

  expect_error(stranger.get(act(gid) + "export"), 403, NOT_MEMBER);
  // A group id that does not exist is answered like a group one does not belong to, so the reply
  // does not tell the two apart.
  expect_error(owner.get("/api/g/999/export"), 403, NOT_MEMBER);
  expect_error(stranger.post_text(act(gid) + "upload", "라멘"), 403, NOT_MEMBER);
  expect_error(import_code(999, code), 403, NOT_MEMBER);
  // The gates come before the reading: what cannot be read is still refused
  // for who is asking, not for what was sent.
  expect_error(upload("not a workbook", "?name=x.xlsx", &mate), 403, EDITORS_ONLY);
  expect_error(paste({{"text", "라멘\r우동"}}, &mate), 403, EDITORS_ONLY);
  expect_error(import_code(gid, "LW2.broken", &mate), 403, EDITORS_ONLY);
  // The stranger lacks the right to edit as well, yet the answer names the missing membership:
  // that check comes first, then the right to edit, then the reading.
  expect_error(stranger.post_text(act(gid) + "upload?name=x.xlsx", "not a workbook"), 403, NOT_MEMBER);
}

TEST_F(Lists, ExportAndImport) {
  // Only the two pseudo-places: an empty code.
  int64_t count = -1;
  std::string empty = export_code(gid, &count);
  EXPECT_EQ(count, 0);
  // After the four characters "LW2." a code is base64 over zlib-compressed JSON. An empty list is
  // the array [], and importing it is a valid request that changes nothing.
  EXPECT_EQ(zlib_inflate(base64_decode(empty.substr(4)), 100), "[]");
  expect_merged(import_code(other, empty), 0, 0);

  // The rows cover the awkward cases: 카페 in the kind column means dessert, an empty kind means
  // meal, doubled quotes inside a quoted field give q"uote, and a lone backslash is kept as a
  // category.
  expect_merged(paste({{"text", "카페B\t카페\t\t조용함\n카페A\t디저트\nZ라멘\t\t일식\n김밥\n\"q\"\"uote\"\t\t\\"}}), 5,
                0);
  Db db = srv.db();
  // Clearing the active flag stands for removing the place. The export then holds 5 - 1 = 4
  // entries.
  db.exec("UPDATE restaurants SET active = 0 WHERE name = '김밥'");
  std::string code = export_code(gid, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(code.substr(0, 4), "LW2.");
  // Exported rows run by kind first and by name within a kind, so both desserts come before Z라멘.
  // entries() sorts by name, hence the other order below.
  EXPECT_EQ(zlib_inflate(base64_decode(code.substr(4)), 1000),
            "[[\"카페A\", \"dessert\", \"\", \"\"], [\"카페B\", \"dessert\", \"\", \"조용함\"], "
            "[\"Z라멘\", \"meal\", \"일식\", \"\"], [\"q\\\"uote\", \"meal\", \"\\\\\", \"\"]]");

  // Into another group: everything added; into itself: everything skipped.
  expect_merged(import_code(other, code), 4, 0);
  EXPECT_EQ(entries(other), (std::vector<std::string>{"Z라멘|meal|일식||1", "q\"uote|meal|\\||1", "카페A|dessert|||1",
                                                      "카페B|dessert||조용함|1"}));
  expect_merged(import_code(gid, code), 0, 4);

  // A removed entry comes back through the import.
  db.exec("UPDATE restaurants SET active = 0 WHERE name = 'Z라멘' AND group_id = " + std::to_string(other));
  // The inactive row for Z라멘 is switched on again and counts as added, while the three places
  // still active are skipped.
  expect_merged(import_code(other, code), 1, 3);

  // Blanks and line breaks picked up in copying are passed over.
  std::string messy = "  \n" + code.substr(0, 10) + "\r\n" + code.substr(10, 7) + " \t" + code.substr(17) + "\n ";
  expect_merged(import_code(other, messy), 0, 4);
}

TEST_F(Lists, ImportRules) {
  // Builds a code around any JSON text, so that the tests can send rows and shapes that a regular
  // export would not contain.
  auto json_code = [](const std::string& json, const std::string& prefix = "LW2.") {
    // compressBound gives the worst-case size for the buffer, and compress2 then sets len to the
    // bytes really used. Without the resize below, the unused tail would be encoded into the code
    // too.
    uLongf len = compressBound(static_cast<uLong>(json.size()));
    std::string z(len, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(json.data()),
              static_cast<uLong>(json.size()), 6);
    z.resize(len);
    return prefix + base64_encode(z, true);
  };
  // Version 1 rows carry memos and no categories.
  expect_merged(import_code(gid, json_code("[[\"국수\", \"meal\", \"잔치\"], [\"빙수\", \"dessert\", \"\"]]", "LW1.")),
                2, 0);
  // Non-string kinds and empty texts: unset means no kind (meal), a number skips the row.
  expect_merged(
      import_code(gid, json_code("[[\"쌀국수\", null, 0, []], [\"숫자\", 3, \"\", \"\"], "
                                 "[\"  \", \"meal\", \"\", \"\"], [\"안 가본 데 가기\", \"meal\", \"\", \"\"], "
                                 "[\"식사말\", \"식사\", \"\", \"\"]]")),
      1, 4);
  // 식사말 is missing because a code's kind has to be meal or dessert; the Korean word 식사, accepted
  // in files and pasted text, makes the row be skipped here.
  EXPECT_EQ(entries(gid), (std::vector<std::string>{"국수|meal||잔치|1", "빙수|dessert|||1", "쌀국수|meal|||1"}));

  std::string good = json_code("[[\"짜장\", \"meal\", \"중식\", \"\"]]");
  // This works as a bad code as long as good ends in "=". If the sample row changes so that the
  // compressed length is a multiple of three, there is no padding to strip and no_pad becomes a
  // valid code.
  std::string no_pad = good;
  while (no_pad.back() == '=') no_pad.pop_back();
  // One wrong part spoils the whole code: a prefix in small letters, missing padding, three
  // columns under LW2, an object instead of an array, or a stray 5 after a good row.
  for (const Json& bad :
       {Json("lw2." + good.substr(4)), Json(no_pad), Json("LW2"), Json(""), Json(nullptr), Json(false), Json(0),
        Json(JsonArray{}), Json(JsonObject{}), Json(json_code("[[\"짜장\", \"meal\", \"중식\"]]")),
        Json(json_code("{}")), Json(json_code("[[\"a\", \"meal\", \"\", \"\"], 5]"))})
    expect_error(import_code(gid, bad), 400, BAD_CODE);
  expect_error(owner.post(act(gid) + "import", JsonObject{}), 400, BAD_CODE);
  // An unpaired surrogate counts as a bad code here and gets a 400, whereas the same escape in
  // pasted text is a server error.
  expect_error(owner.post_text(act(gid) + "import", "{\"code\": \"LW2.\\ud800\"}"), 400, BAD_CODE);

  // Values of no allowed type are server errors, and the whole import is undone.
  for (const Json& code :
       {Json(json_code("[[\"짜장\", \"meal\", \"\", \"\"], [null, \"meal\", \"\", \"\"]]")),
        Json(json_code("[[\"짜장\", \"meal\", true, \"\"]]")), Json(json_code("[[\"짜장\", [\"meal\"], \"\", \"\"]]")),
        Json(5), Json(true), Json(JsonArray{Json("LW2.")})})
    expect_error_prefix(import_code(gid, code), 500, "서버 오류: ");
  // The three places from the first imports remain. 짜장 is absent although it stood as a good row
  // before the one with the null name.
  EXPECT_EQ(entries(gid).size(), 3u);
}

}  // namespace
}  // namespace lw::test
