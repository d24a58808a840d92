// Stored texts of any bytes through the list and history workbooks and back
// through the upload: every export must import again, each text as the
// writer made it XML-safe. Input: texts separated by the byte 0xF8 (which
// UTF-8 never uses), four to a place, as the list table would hold them.
#include <cstdint>
#include <string>
#include <vector>

#include "lists/export_rows.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"
#include "lists/xlsx_read.hpp"
#include "lists/xlsx_write.hpp"

namespace {

std::vector<std::string> split_texts(std::string_view in) {
  std::vector<std::string> out(1);
  for (char c : in) {
    if (static_cast<unsigned char>(c) == 0xF8)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// What an XML parser gives back for a text: CR LF and a lone CR as LF.
std::string as_read(std::string_view written) {
  std::string out;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\r') {
      out += written[i];
    } else {
      out += '\n';
      if (i + 1 < written.size() && written[i + 1] == '\n') ++i;
    }
  }
  return out;
}

void expect_read_back(const lw::Rows& rows) {
  lw::Rows read;
  try {
    read = lw::read_xlsx(lw::make_xlsx(rows));
  } catch (const lw::ReadError&) {
    __builtin_trap();  // the server's own export must import
  }
  // Rows of only empty cells are no rows to the reader; these always have a
  // header, so the counts match row for row.
  if (read.size() != rows.size()) __builtin_trap();
  for (size_t r = 0; r < rows.size(); ++r) {
    if (read[r].size() != rows[r].size()) __builtin_trap();
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (read[r][c] != as_read(lw::xml_safe(rows[r][c]))) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<std::string> texts = split_texts(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<lw::PlaceLine> places;
  std::vector<lw::VisitLine> visits;
  for (size_t i = 0; i < texts.size(); i += 4) {
    auto at = [&](size_t k) { return i + k < texts.size() ? texts[i + k] : std::string(); };
    places.push_back({at(0), at(1), at(2), at(3)});
    visits.push_back({at(3), at(1), at(0), at(2), i % 8 == 0});
  }
  lw::Rows list = lw::list_rows(places);
  expect_read_back(list);
  expect_read_back(lw::history_rows(visits));
  try {
    lw::parse_upload("list.xlsx", lw::make_xlsx(list));
  } catch (const lw::ReadError&) {
    __builtin_trap();
  }
  return 0;
}
