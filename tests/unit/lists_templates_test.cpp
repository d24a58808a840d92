// The template downloads and the XLSX writer, down to the archive bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lists/delimited.hpp"
#include "lists/lists.hpp"
#include "lists/parse_upload.hpp"
#include "lists/templates.hpp"
#include "lists/xlsx_read.hpp"
#include "lists/xlsx_write.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {
namespace {

// Compares the template rows, the text and workbook bodies built from them, and the download
// replies with literals written out here. The archive is then walked by hand at byte level, using
// the little-endian readers and the inflate helper below, and read back through the importer's own
// reader. Where LibreOffice is installed, it converts the workbook to CSV as an outside check. The
// tests share the expected rows, so a change to the template text must be made there and in the
// literal CSV body and its byte counts.
const std::string DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Written out separately from template_rows(), so that an edit to the template shows up as a
// failure. Row 0 is the header; its first cell is a header word the importer skips.
const std::vector<std::vector<std::string>> ROWS = {{"이름", "구분(식사/디저트)", "카테고리", "설명(선택)"},
                                                    {"김밥천국", "식사", "분식", "참치김밥이 맛있음"},
                                                    {"본죽", "식사", "한식", "죽 전문"},
                                                    {"스시로", "식사", "일식", "회전초밥"},
                                                    {"스타벅스", "디저트", "카페", "커피"},
                                                    {"투썸플레이스", "디저트", "베이커리", "케이크"}};

TEST(Templates, RowsAndColumnLetters) {
  EXPECT_EQ(template_rows(), ROWS);
  // Indexes are zero-based and the letters have no zero digit: 25 is Z, and 26 rolls over to AA
  // rather than BA. Two letters run out at 26 + 26 * 26 - 1 = 701, so 702 starts AAA. XFD is the
  // last column an XLSX sheet can have.
  const std::vector<std::pair<size_t, std::string>> letters = {{0, "A"},     {1, "B"},      {25, "Z"},  {26, "AA"},
                                                               {27, "AB"},   {51, "AZ"},    {52, "BA"}, {701, "ZZ"},
                                                               {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [i, want] : letters) EXPECT_EQ(col_letter(i), want) << i;
}

TEST(Templates, DelimitedBodies) {
  std::string csv = delimited_text(template_rows(), ',');
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "이름,구분(식사/디저트),카테고리,설명(선택)\r\n"
            "김밥천국,식사,분식,참치김밥이 맛있음\r\n"
            "본죽,식사,한식,죽 전문\r\n"
            "스시로,식사,일식,회전초밥\r\n"
            "스타벅스,디저트,카페,커피\r\n"
            "투썸플레이스,디저트,베이커리,케이크\r\n");
  EXPECT_EQ(csv.size(), 280u);
  std::string tsv = delimited_text(template_rows(), '\t');
  // Same size as the CSV: both delimiters take one byte, and no template field holds either of
  // them, so nothing is quoted.
  EXPECT_EQ(tsv.size(), 280u);
  // The lengths are bytes, with three per Hangul syllable: 3 for the mark, 6 for the first field,
  // 1 for the tab, then 24 for the second field and 1 for its tab.
  EXPECT_EQ(tsv.substr(0, 3 + 6 + 1 + 25), "\xEF\xBB\xBF이름\t구분(식사/디저트)\t");

  // Fields are quoted only when they must be.
  EXPECT_EQ(delimited_text({{"a,b", "say \"hi\"", "x\ny", "plain\t"}}, ','),
            "\xEF\xBB\xBF\"a,b\",\"say \"\"hi\"\"\",\"x\ny\",plain\t\r\n");
  // Quoting depends on the delimiter in use: with tabs the comma stays bare and the field ending
  // in a tab is quoted, the reverse of the case above.
  EXPECT_EQ(delimited_text({{"a,b", "plain\t"}}, '\t'),
            "\xEF\xBB\xBF"
            "a,b\t\"plain\t\"\r\n");
}

TEST(Templates, Replies) {
  // The file name is percent-encoded UTF-8 and ends at the dot, so that the loop can append the
  // extension.
  const std::string disposition =
      "attachment; filename*=UTF-8''%EC%8B%9D%EB%8B%B9%EB%AA%A9%EB%A1%9D_%EC%96%91%EC%8B%9D.";
  for (std::string ext : {"xlsx", "csv", "tsv"}) {
    SCOPED_TRACE(ext);
    Reply r = template_reply(ext);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.ctype, ext == "xlsx" ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                                     : "text/plain; charset=utf-8");
    ASSERT_EQ(r.extra.size(), 1u);
    EXPECT_EQ(r.extra[0].first, "Content-Disposition");
    EXPECT_EQ(r.extra[0].second, disposition + ext);
    // Every download imports unchanged: the header skipped, the five samples read.
    auto items = parse_upload("식당목록_양식." + ext, r.body);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].name, "김밥천국");
    // Four cells select the importer's fixed layout of name, kind, category and memo, and the
    // Korean kind word in the second cell becomes the stored value.
    EXPECT_EQ(items[0].kind, "meal");
    EXPECT_EQ(items[0].category, "분식");
    EXPECT_EQ(items[0].memo, "참치김밥이 맛있음");
    EXPECT_EQ(items[3].name, "스타벅스");
    EXPECT_EQ(items[3].kind, "dessert");
    EXPECT_EQ(items[4].name, "투썸플레이스");
  }
  // The percent sign is itself encoded, so decoding gives the original name back.
  EXPECT_EQ(rfc5987_encode("a-b.c_d~e f%/"), "a-b.c_d~e%20f%25%2F");
}

TEST(Templates, WorkbookParts) {
  // The checks below index the parts by position, so the order is part of what is tested.
  auto parts = xlsx_parts(template_rows());
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].first, "[Content_Types].xml");
  EXPECT_EQ(parts[0].second,
            DECL +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
  EXPECT_EQ(parts[1].first, "_rels/.rels");
  EXPECT_EQ(parts[1].second,
            DECL +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  EXPECT_EQ(parts[2].first, "xl/workbook.xml");
  EXPECT_EQ(parts[2].second,
            DECL +
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"식당목록\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  EXPECT_EQ(parts[3].first, "xl/_rels/workbook.xml.rels");
  EXPECT_EQ(parts[3].second,
            DECL +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  EXPECT_EQ(parts[4].first, "xl/worksheets/sheet1.xml");
  std::string sheet = DECL +
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cols>"
                      "<col min=\"1\" max=\"1\" width=\"28\" customWidth=\"1\"/>"
                      "<col min=\"2\" max=\"2\" width=\"14\" customWidth=\"1\"/>"
                      "<col min=\"3\" max=\"3\" width=\"30\" customWidth=\"1\"/></cols><sheetData>";
  // The expected sheet is assembled from the rows without escaping, which works because no
  // template text contains &, < or >. A sample with one of these would need its escaped form here.
  const char* cols = "ABCD";
  for (size_t r = 0; r < ROWS.size(); ++r) {
    sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (size_t c = 0; c < 4; ++c)
      sheet += std::string("<c r=\"") + cols[c] + std::to_string(r + 1) + "\" t=\"inlineStr\"><is><t>" + ROWS[r][c] +
               "</t></is></c>";
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  EXPECT_EQ(parts[4].second, sheet);

  // Escapes, empty values and empty rows.
  auto odd = xlsx_parts({{"a&lt;<b>\"'", ""}, {}});
  // The ampersand of an existing "&lt;" is escaped again, so the text reads back literally, while
  // quotes stay as they are in element text. An empty value still gets its cell and an empty row
  // its row element, which keeps later positions unchanged.
  EXPECT_NE(odd[4].second.find("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;lt;&lt;b&gt;\"'"
                               "</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t></t></is></c></row>"
                               "<row r=\"2\"></row></sheetData>"),
            std::string::npos)
      << odd[4].second;
  // Row and column are both passed zero-based: row 2 is written as 3 and column 27 as AB.
  EXPECT_EQ(cell(2, 27, "x"), "<c r=\"AB3\" t=\"inlineStr\"><is><t>x</t></is></c>");
}

// ZIP numbers are little-endian. The casts to unsigned char keep bytes from 0x80 up from being
// sign-extended and spilling ones into the upper half.
uint16_t u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// The low half comes first: the bytes "PK\x03\x04" give 0x4b50 and 0x0403, together 0x04034b50.
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

// Unpacks one entry whose size is already known. Data longer than that size does not reach the end
// of the stream and fails the check; shorter data leaves trailing zero bytes, so the caller's
// comparison with the text fails.
std::string raw_inflate(const std::string& data, size_t size) {
  std::string out(size, '\0');
  z_stream zs{};
  // Negative window bits select raw deflate, as ZIP entries carry no zlib header or checksum.
  inflateInit2(&zs, -15);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

// The archive with every entry's stored time and date zeroed.
std::string without_times(std::string zip) {
  size_t pos = 0;
  // Local headers come first, with time and date at bytes 10 to 13. The step to the next one is
  // the 30 fixed bytes plus name, extra field and compressed data, which relies on the size being
  // stored in the header itself.
  while (u32(zip, pos) == 0x04034b50u) {
    for (size_t k = 10; k < 14; ++k) zip[pos + k] = 0;
    pos += 30 + u16(zip, pos + 26) + u16(zip, pos + 28) + u32(zip, pos + 18);
  }
  // Central directory entries hold the same stamp at bytes 12 to 15 and have 46 fixed bytes before
  // name, extra field and comment. The end record has another signature and stops the loop.
  while (u32(zip, pos) == 0x02014b50u) {
    for (size_t k = 12; k < 16; ++k) zip[pos + k] = 0;
    pos += 46 + u16(zip, pos + 28) + u16(zip, pos + 30) + u16(zip, pos + 32);
  }
  return zip;
}

// The archive read back field by field from its bytes.
TEST(Templates, ArchiveLayout) {
  // Taken before the archive is built, as the lower bound for the stamps.
  time_t before = time(nullptr);
  std::string zip = make_xlsx(template_rows());
  auto parts = xlsx_parts(template_rows());

  size_t pos = 0;
  std::vector<uint32_t> offsets;
  for (const auto& [name, text] : parts) {
    SCOPED_TRACE(name);
    // Kept for the central directory, which must point back to these positions.
    offsets.push_back(static_cast<uint32_t>(pos));
    // Fatal, because after a wrong signature the remaining offsets would mean nothing.
    ASSERT_EQ(u32(zip, pos), 0x04034b50u);
    EXPECT_EQ(u16(zip, pos + 4), 20);  // version needed
    EXPECT_EQ(u16(zip, pos + 6), 0);   // flags: no data descriptor, ASCII name
    EXPECT_EQ(u16(zip, pos + 8), 8);   // deflate
    uint16_t dos_time = u16(zip, pos + 10), dos_date = u16(zip, pos + 12);
    uint32_t crc = u32(zip, pos + 14), csize = u32(zip, pos + 18), usize = u32(zip, pos + 22);
    uint16_t name_len = u16(zip, pos + 26), extra_len = u16(zip, pos + 28);
    EXPECT_EQ(extra_len, 0);
    EXPECT_EQ(zip.substr(pos + 30, name_len), name);
    EXPECT_EQ(usize, text.size());
    std::string data = zip.substr(pos + 30 + name_len, csize);
    EXPECT_EQ(raw_inflate(data, usize), text);
    // The checksum covers the uncompressed text.
    EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));

    // The local time of writing, at two-second resolution.
    std::tm tm{};
    // DOS dates count years from 1980 and tm from 1900, hence the 80. For 2024-03-05 the field is
    // 44 << 9 | 3 << 5 | 5 = 22629, which unpacks to 124, month index 2 and day 5.
    tm.tm_year = (dos_date >> 9) + 80;
    tm.tm_mon = (dos_date >> 5 & 15) - 1;
    tm.tm_mday = dos_date & 31;
    tm.tm_hour = dos_time >> 11;
    tm.tm_min = dos_time >> 5 & 63;
    tm.tm_sec = (dos_time & 31) * 2;
    // Lets mktime work out whether daylight saving applies.
    tm.tm_isdst = -1;
    time_t stamped = mktime(&tm);
    // Seconds are stored halved, so an odd second is lost and the stamp can fall just before the
    // start time.
    EXPECT_LE(before - 2, stamped);
    EXPECT_LE(stamped, time(nullptr));
    pos += 30 + name_len + csize;
  }

  // Central directory: the same entries in the same order, Unix mode 600.
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i].first);
    ASSERT_EQ(u32(zip, pos), 0x02014b50u);
    // Reads the single byte at offset 5, the upper half of "version made by".
    EXPECT_EQ(u16(zip, pos + 5) & 0xFF, 3);  // made on Unix
    EXPECT_EQ(u16(zip, pos + 6), 20);
    EXPECT_EQ(u16(zip, pos + 8), 0);
    EXPECT_EQ(u16(zip, pos + 10), 8);
    uint16_t name_len = u16(zip, pos + 28);
    EXPECT_EQ(u16(zip, pos + 30), 0);  // extra
    EXPECT_EQ(u16(zip, pos + 32), 0);  // comment
    EXPECT_EQ(u16(zip, pos + 34), 0);  // disk
    EXPECT_EQ(u16(zip, pos + 36), 0);  // internal attributes
    // The upper 16 bits of the external attributes carry the Unix mode.
    EXPECT_EQ(u32(zip, pos + 38), 0600u << 16);
    EXPECT_EQ(u32(zip, pos + 42), offsets[i]);
    EXPECT_EQ(zip.substr(pos + 46, name_len), parts[i].first);
    pos += 46 + name_len;
  }
  ASSERT_EQ(u32(zip, pos), 0x06054b50u);
  EXPECT_EQ(u16(zip, pos + 8), 5);
  EXPECT_EQ(u16(zip, pos + 10), 5);
  EXPECT_EQ(u16(zip, pos + 20), 0);  // no archive comment
  // The end record is 22 bytes without a comment, so nothing may follow it.
  EXPECT_EQ(pos + 22, zip.size());

  // And the reader reads back what the writer wrote.
  EXPECT_EQ(read_xlsx(zip), ROWS);

  // Built anew on each call: two workbooks differ in their stored times only.
  std::string again = make_xlsx(template_rows());
  EXPECT_EQ(without_times(again), without_times(zip));
  // Proves that the helper really changed something, so the equality above is not met by two
  // archives that merely share a stamp.
  EXPECT_NE(without_times(zip), zip);
}

// A file that cannot be opened yields an empty string, which then fails the comparison of rows.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A real spreadsheet program opens the downloaded workbook.
TEST(Templates, LibreOfficeReadsTheWorkbook) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  test::TempDir temp;
  std::filesystem::path dir = temp.path();
  {
    // The inner block closes the stream, so the whole workbook is on disk before the program
    // starts.
    std::ofstream out(dir / "template.xlsx", std::ios::binary);
    std::string bytes = template_reply("xlsx").body;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A profile of its own, so that no other running office instance is used.
  std::string cmd = "cd " + dir.string() + " && soffice -env:UserInstallation=file://" + dir.string() +
                    "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' "
                    "--outdir out template.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string csv = slurp(dir / "out" / "template.csv");
  // Whatever quoting the program chose, the six rows come back as written.
  EXPECT_EQ(read_delimited(csv, ','), ROWS);
}

}  // namespace
}  // namespace lw
