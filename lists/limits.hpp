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
inline constexpr size_t XLSX_MAX_ENTRIES = 10000;       // entries in the archive
inline constexpr size_t XLSX_MAX_PART = 32u << 20;      // inflated bytes of one part read
inline constexpr size_t XLSX_MAX_TEXT = 64u << 20;      // character data of one part, entities expanded
inline constexpr float XLSX_MAX_AMPLIFICATION = 20.0f;  // entity expansion over input
inline constexpr unsigned long long XLSX_AMPLIFICATION_FROM = 1u << 20;  // ... once this much is expanded
inline constexpr size_t XLSX_MAX_COLUMNS = 16384;                        // A to XFD, as spreadsheets allow
inline constexpr size_t XLSX_MAX_CELLS = 1u << 22;                       // cells read_xlsx lays out, gaps included
// What the XML parser is made to hold while it reads a part. A worksheet
// needs a handful of levels, names and namespaces and short attributes; a
// small package can otherwise nest, declare or name things by the million,
// and the parser keeps every one of them.
inline constexpr size_t XLSX_MAX_DEPTH = 64;               // elements open at once
inline constexpr size_t XLSX_MAX_ATTRIBUTE = 64u << 10;    // bytes of one attribute value
inline constexpr size_t XLSX_MAX_MARKUP = 1u << 20;        // bytes read without a complete tag or declaration
inline constexpr size_t XLSX_MAX_NAMESPACE_DECLS = 10000;  // namespace declarations in one part
// Distinct names in one part: elements and attributes (with their namespace),
// namespace prefixes, and the entities, elements and attribute lists a DTD
// declares.
inline constexpr size_t XLSX_MAX_NAMES = 10000;
// Rows begun but not yet handed on (rows standing inside an open row wait for
// it), and the cells those rows hold; a row may be as wide as XFD.
inline constexpr size_t XLSX_MAX_PENDING_ROWS = 64;
inline constexpr size_t XLSX_MAX_PENDING_CELLS = 4 * XLSX_MAX_COLUMNS;
// The shared-string table, which stays whole until the worksheet is read.
inline constexpr size_t XLSX_MAX_SHARED_STRINGS = 1u << 20;  // entries
inline constexpr size_t XLSX_MAX_SHARED_TEXT = 16u << 20;    // bytes of their text
// The text the worksheet's cells receive in all, counted as it is handed out:
// inline text once for every open inline cell it lands in, a shared string
// once for every cell that refers to it. A small package can otherwise ask
// for gigabytes by nesting cells or repeating one long shared string.
inline constexpr size_t XLSX_MAX_OUTPUT = 32u << 20;

// List codes.
inline constexpr size_t LIST_CODE_MAX = 2u << 20;     // characters of a code (a full list needs 1.2 MB)
inline constexpr size_t LIST_PAYLOAD_MAX = 8u << 20;  // bytes of its inflated JSON text

}  // namespace lw
