#pragma once
// Bounds on what a list import will read, against files and codes made to
// exhaust the server. An import that trips one fails with an error reply and
// adds nothing.
#include <cstddef>

namespace lw {

// Delimited text (CSV, TSV, pasted lists).
inline constexpr size_t FIELD_LIMIT = 131072;  // characters of one field
// Rows of one import (either reader) and fields of one delimited text. A list
// holds at most a few thousand places, so no real file comes near; without
// them a 16 MB body of short lines or bare commas held hundreds of MB.
inline constexpr size_t IMPORT_MAX_ROWS = 50000;
inline constexpr size_t DELIMITED_MAX_FIELDS = 1000000;

// XLSX workbooks.
inline constexpr size_t XLSX_MAX_ENTRIES = 10000;          // entries in the archive
inline constexpr size_t XLSX_MAX_PART = 32u << 20;         // inflated bytes of one part read
inline constexpr size_t XLSX_MAX_TEXT = 64u << 20;         // character data of one part, entities expanded
inline constexpr float XLSX_MAX_AMPLIFICATION = 20.0f;     // entity expansion over input
inline constexpr unsigned long long XLSX_AMPLIFICATION_FROM = 1u << 20;  // ... once this much is expanded
inline constexpr size_t XLSX_MAX_COLUMNS = 16384;          // A to XFD, as spreadsheets allow
inline constexpr size_t XLSX_MAX_CELLS = 1u << 22;         // cells read_xlsx lays out, gaps included
// The text the worksheet's cells receive in all, counted as it is handed out:
// inline text once for every open inline cell it lands in, a shared string
// once for every cell that refers to it. A small package can otherwise ask
// for gigabytes by nesting cells or repeating one long shared string.
inline constexpr size_t XLSX_MAX_OUTPUT = 32u << 20;

// List codes.
inline constexpr size_t LIST_CODE_MAX = 1u << 20;     // characters of a code
inline constexpr size_t LIST_PAYLOAD_MAX = 8u << 20;  // bytes of its inflated JSON text

}  // namespace lw
