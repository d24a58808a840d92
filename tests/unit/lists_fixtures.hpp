#pragma once
// Small helpers for the list import tests: ZIP packages built in memory and
// the committed fixture files.
#include <zip.h>

#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lw::test {

// A ZIP archive holding the entries in order (deflated).
inline std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip_open_from_source");
  for (const auto& [name, data] : entries) {
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_int64_t i = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_RAW);
    if (i < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(za) < 0) throw std::runtime_error("zip_close");
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  zip_int64_t n = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string bytes(static_cast<size_t>(n), '\0');
  zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(n));
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

inline const std::string MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A worksheet part around the given sheetData content.
inline std::string sheet_xml(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + MAIN_NS + "\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

// A workbook with one worksheet (and shared strings when given).
inline std::string workbook_of(const std::string& sheet_rows, const std::string& shared_strings = "") {
  std::vector<std::pair<std::string, std::string>> entries{{"xl/worksheets/sheet1.xml", sheet_xml(sheet_rows)}};
  if (!shared_strings.empty())
    entries.emplace_back("xl/sharedStrings.xml",
                         "<?xml version=\"1.0\"?><sst xmlns=\"" + MAIN_NS + "\">" + shared_strings + "</sst>");
  return zip_of(entries);
}

// A sample file by name. The lists and workbooks a fuzz target also reads
// are kept once, in its seed corpus; tests/data holds the others.
inline std::string fixture(const std::string& name) {
  auto has_ending = [&](const char* e) { return name.size() > std::strlen(e) && name.ends_with(e); };
  std::string dir = has_ending(".csv") || has_ending(".tsv") ? std::string(LW_FUZZ_CORPUS) + "/delimited"
                    : has_ending(".xlsx")                    ? std::string(LW_FUZZ_CORPUS) + "/xlsx"
                                                             : std::string(LW_TEST_DATA);
  std::ifstream in(dir + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The description an upload's reading fails with, or "" when the file reads.
inline std::string read_failure(const std::string& name, const std::string& bytes) {
  try {
    parse_upload(name, bytes);
  } catch (const ReadError& e) {
    return e.what();
  }
  return "";
}

}  // namespace lw::test
