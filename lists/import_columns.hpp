#pragma once
// An import steered by the person importing: which column holds the name,
// the kind, the category and the memo, and whether the first row is a header
// to skip. The preview suggests these from the file (its header words, else
// the reader's own layout); the import then reads every row by them, so
// that it adds exactly what the preview showed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/list_item.hpp"

namespace lw {

// Columns a preview shows and a mapping may choose from.
inline constexpr size_t MAPPED_COLUMNS = 8;

// Column indexes from 0; -1 for "none" (not allowed for the name). With
// reader set, no columns are fixed: each row is read by the reader's own row
// rules (parse_upload's), which guess kind, category and memo per row.
struct ColumnMap {
  int name = 0, kind = -1, category = -1, memo = -1;
  int closed = -1;  // the closed days ("휴무일"), as the list download writes them
  bool reader = false;
  bool operator==(const ColumnMap&) const = default;
};

// "name,kind,category,memo[,closed]", e.g. "0,-1,1,2", or "auto" for the
// reader's own rules; none when the text is neither (four or five integers in
// range: name 0 to MAPPED_COLUMNS - 1, the others -1 too).
std::optional<ColumnMap> parse_column_map(std::string_view text);

// True when the first row reads as a header: its first cell is one of the
// reader's header words, or the row names what its columns hold (이름,
// 종류, 메모, 가격, ...) in a way a place name would not.
bool looks_like_header(const std::vector<std::string>& first_row);

// The mapping to suggest for rows read from a file (first rows, untrimmed):
// from the header's words when the first row is a header, else the reader's
// layout (four or more columns: name, kind, category, memo; fewer: the name
// first, a column of kind words as the kind, the others category and memo).
ColumnMap suggest_columns(const std::vector<std::vector<std::string>>& rows, bool header);

// The item of one row under the mapping, trimmed and cut like every import;
// none when its name cell is empty. A kind cell that is no kind word gives
// no kind (the default kind applies). Under the reader's rules, index and
// width are the row's as read_rows gives them.
std::optional<ListItem> mapped_item(const std::vector<std::string>& cells, const ColumnMap& map, size_t index = 0,
                                    size_t width = 0);

// True for a row with no cell that holds more than white space. Such rows
// are neither shown nor counted: "the first row" is the first that is not.
bool is_blank_row(const std::vector<std::string>& cells);

// The items of a whole file under the mapping (the reader of parse_upload,
// its failures and bounds), the first row that is not blank left out when
// skip_first is set.
std::vector<ListItem> parse_mapped(std::string_view file_name, std::string_view bytes, const ColumnMap& map,
                                   bool skip_first);

}  // namespace lw
