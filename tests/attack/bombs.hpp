#pragma once
// Small hostile inputs that ask for far more memory than they weigh: the
// XLSX packages and the oversized list used by the attack test, the unit
// tests and the fuzz corpora.
#include <cstdio>
#include <string>

#include "tests/unit/lists_fixtures.hpp"

namespace lw::test {

// A worksheet of `depth` inline-string cells, each opened inside a row inside
// the one before, with `text_bytes` of text at the bottom: every open cell
// receives the text, so it stands depth times in the output.
inline std::string nested_inline_bomb(int depth = 2000, size_t text_bytes = 1500000) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<row><c r=\"A1\" t=\"inlineStr\"><is>";
    close += "</is></c></row>";
  }
  std::string inner = "<t>" + std::string(text_bytes, 'A') + "</t>";
  return workbook_of(open + inner + close);
}

// One long shared string referred to by `refs` cells.
inline std::string shared_string_bomb(int refs = 5000, size_t text_bytes = 1000000) {
  std::string cells;
  for (int i = 0; i < refs; ++i) cells += "<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  return workbook_of(cells, "<si><t>" + std::string(text_bytes, 'B') + "</t></si>");
}

// A CSV of `rows` distinct place names, 13 bytes a row ("place0000042").
inline std::string many_places_csv(int rows) {
  std::string out;
  out.reserve(static_cast<size_t>(rows) * 13);
  char line[32];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line, "place%07d\n", i);
    out += line;
  }
  return out;
}

}  // namespace lw::test
