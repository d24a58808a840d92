#pragma once
// Reading an uploaded or pasted list into list items.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/list_item.hpp"

namespace lw {

// The words that name a kind in an imported file, matched exactly after
// trimming.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> KIND_ALIAS{{
    {"식사", "meal"},
    {"점심", "meal"},
    {"밥", "meal"},
    {"meal", "meal"},
    {"디저트", "dessert"},
    {"커피", "dessert"},
    {"카페", "dessert"},
    {"디저트·커피", "dessert"},
    {"dessert", "dessert"},
}};

// First cells that mark row 0 as a header row.
inline constexpr std::array<std::string_view, 6> HEADER_WORDS{"이름", "식당", "식당명", "가게", "name", "Name"};

// The kind code a word names, or nullopt.
std::optional<std::string_view> kind_alias(std::string_view word);

// The lower-cased extension of a file name, from its last dot ("" when there
// is none, or when the only dots stand at the start, as in ".xlsx").
std::string file_extension(std::string_view file_name);

// The list item of one row by the row rules, or nullopt when the row is
// skipped. cells holds the row's first cells as read (at least its first five,
// or all when it is shorter); width is the row's full number of cells.
std::optional<ListItem> row_item(size_t row_index, const std::vector<std::string>& cells, size_t width);

// Reads the rows of a file as parse_upload does (the same reader, the same
// failures and bounds), calling on_row for each in order with its index, its
// cells as read (untrimmed: row 0 all of them, so that a header can be read
// whole, later rows their first cells_kept, which on_row may raise after
// row 0) and its full width.
using RowFn = std::function<void(size_t index, const std::vector<std::string>& cells, size_t width)>;
void read_rows(std::string_view file_name, std::string_view bytes, size_t& cells_kept, const RowFn& on_row);

// The list items of a file: XLSX for the extensions .xlsx and .xlsm, else
// decoded text read as delimited records with the delimiter guessed from the
// first line. A header row with a "휴무일" column gives the items the closed
// days that column holds (the column is left out of the row rules). Throws
// ReadError where the file cannot be read, and for binary files that hold
// no list (refused_file); UnreadableDays for a closed-days cell it cannot read.
std::vector<ListItem> parse_upload(std::string_view file_name, std::string_view bytes);

}  // namespace lw
