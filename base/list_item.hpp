#pragma once
// One place as an import reads it, before it meets a group's list.
#include <optional>
#include <string>

#include "base/weekdays.hpp"

namespace lw {

// One place handed to add_rests by any import path.
struct ListItem {
  std::string name;
  std::optional<std::string> kind;      // none or "" -> the default kind
  std::optional<std::string> category;  // none -> empty
  std::optional<std::string> memo;      // none -> empty
  // The days the place is closed, when the import had a column for them;
  // none leaves an entry's closed days as they are.
  std::optional<WeekdaySet> closed = std::nullopt;
};

}  // namespace lw
