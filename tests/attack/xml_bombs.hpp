#pragma once
// Workbooks of a few tens of kilobytes whose XML parts, once inflated, make a
// parser hold far more than they weigh: deep nesting, endless rows and cells,
// namespace declarations, one giant attribute, names and declarations by the
// million. Each part stays just under the inflated-part bound, so the reader
// itself must refuse them. Used by the attack test and the fuzz corpus.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/lists_fixtures.hpp"

namespace lw::test {

struct XmlBomb {
  std::string name;
  std::string bytes;  // the .xlsx package
};

namespace bomb_detail {

// Inflated bytes each bomb's XML part may take: under 32 MiB.
inline constexpr size_t PART_BYTES = 33000000;

inline std::string repeat_to_fill(const std::string& head, const std::string& unit, const std::string& tail = "") {
  std::string out = head;
  out.reserve(PART_BYTES + tail.size());
  while (out.size() + unit.size() + tail.size() <= PART_BYTES) out += unit;
  return out + tail;
}

// A short distinct name for each i: letters only, so it is a valid XML name.
inline std::string short_name(size_t i) {
  std::string s;
  do {
    s += static_cast<char>('a' + i % 26);
    i /= 26;
  } while (i);
  return s;
}

inline std::string distinct_units(const std::string& head, const std::string& before, const std::string& after,
                                  const std::string& tail, size_t most = SIZE_MAX) {
  std::string out = head;
  out.reserve(PART_BYTES + tail.size());
  for (size_t i = 0; i < most; ++i) {
    std::string unit = before + short_name(i) + after;
    if (out.size() + unit.size() + tail.size() > PART_BYTES) break;
    out += unit;
  }
  return out + tail;
}

inline std::string sheet_part(const std::string& xml) { return zip_of({{"xl/worksheets/sheet1.xml", xml}}); }

inline const std::string SHEET_HEAD = "<worksheet xmlns=\"" + MAIN_NS + "\"><sheetData>";

}  // namespace bomb_detail

// One attribute value as long as the part: the parser keeps all of it, and
// scans it again with every chunk that arrives.
inline XmlBomb long_attribute_bomb() {
  using namespace bomb_detail;
  return {"one 32 MB attribute", sheet_part(repeat_to_fill(SHEET_HEAD + "<a b=\"", "x", "\"/>"))};
}

inline std::vector<XmlBomb> xml_bombs() {
  using namespace bomb_detail;
  const std::string plain_sheet = sheet_xml("<row><c r=\"A1\" t=\"inlineStr\"><is><t>김밥</t></is></c></row>");
  return {
      {"<a> nested 11 million deep in the worksheet", sheet_part(repeat_to_fill(SHEET_HEAD, "<a>"))},
      {"<a> nested 11 million deep in the shared strings",
       zip_of({{"xl/sharedStrings.xml", repeat_to_fill("<sst xmlns=\"" + MAIN_NS + "\">", "<a>")},
               {"xl/worksheets/sheet1.xml", plain_sheet}})},
      {"<row> nested 6 million deep", sheet_part(repeat_to_fill(SHEET_HEAD, "<row>"))},
      {"<row><c r=\"A1\"> nested 2 million deep", sheet_part(repeat_to_fill(SHEET_HEAD, "<row><c r=\"A1\">"))},
      {"rows left open inside one row", sheet_part(repeat_to_fill(SHEET_HEAD + "<row>", "<row><c r=\"A1\"/></row>"))},
      {"3 million namespace declarations on one element",
       sheet_part(distinct_units(SHEET_HEAD + "<a", " xmlns:p", "=\"u\"", "/>"))},
      {"a new namespace prefix on each of 1.7 million elements",
       sheet_part(distinct_units(SHEET_HEAD, "<b xmlns:p", "=\"u\"/>", ""))},
      {"2 million distinct element names", sheet_part(distinct_units(SHEET_HEAD, "<", "/>", "", 2000000))},
      {"2 million entity declarations",
       sheet_part(distinct_units("<?xml version=\"1.0\"?><!DOCTYPE worksheet [", "<!ENTITY ", " \"v\">",
                                 "]>" + plain_sheet.substr(plain_sheet.find("?>") + 2)))},
      long_attribute_bomb(),
  };
}

}  // namespace lw::test
