#pragma once
// What an import would do, shown before it does it: the file's first rows,
// the columns suggested (or chosen) for name, kind, category and memo,
// whether the first row is skipped as a header, and the places those rows
// give. Reads only; the same reader, failures and bounds as the import.
#include <optional>
#include <string_view>

#include "base/json.hpp"
#include "lists/import_columns.hpp"

namespace lw {

// Rows a preview shows.
inline constexpr size_t PREVIEW_ROWS = 8;

struct PreviewChoice {
  std::optional<ColumnMap> columns;  // none: suggested from the file
  std::optional<bool> skip_first;    // none: when the first row looks like a header
};

// The members of the preview reply, in this order: rows (the first
// PREVIEW_ROWS rows that are not blank, each its first MAPPED_COLUMNS cells
// trimmed), width (the most cells among them), header (the first row looks
// like a header), auto (the rows are read by the reader's own rules: the
// choice unsteered when the first row is no header), columns ({"name",
// "kind", "category", "memo"}, -1 for none; under auto, those to start a
// choice from), skip_first, items (per shown row that gives a place: row, the index
// into rows, and name, kind ("" for the default kind), category, memo),
// count (the places of the whole file) and total (its rows that are not
// blank). Throws ReadError like parse_upload.
JsonObject import_preview(std::string_view file_name, std::string_view bytes, const PreviewChoice& choice);

}  // namespace lw
