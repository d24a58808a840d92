#pragma once
// The group's list: the one merge routine and the editing actions.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "groups/frame.hpp"

namespace lw {

// One place handed to add_rests by any import path.
struct ListItem {
  std::string name;
  std::optional<std::string> kind;      // none or "" -> the default kind
  std::optional<std::string> category;  // none -> empty
  std::optional<std::string> memo;      // none -> empty
};

struct Merged {
  int64_t added = 0, skipped = 0;
};

// Merges the items into the group's list in order; writes, does not commit.
Merged add_rests(Db& db, int64_t group_id, const std::vector<ListItem>& items,
                 std::string_view default_kind = "meal");

JsonObject act_add(GroupCtx& g);
JsonObject act_edit(GroupCtx& g);
JsonObject act_del(GroupCtx& g);

}  // namespace lw
