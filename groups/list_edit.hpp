#pragma once
// The group's list: the one merge routine and the editing actions.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "groups/frame.hpp"
#include "base/list_item.hpp"

namespace lw {

struct Merged {
  int64_t added = 0, skipped = 0;
  std::vector<int64_t> ids;  // the entries added or brought back, in order
};

// The most places one group's list holds (active entries, NEW_NAME not
// counted). An office picks among tens or hundreds of places; a few thousand
// leaves room for every eatery around a large site, while the state reply,
// which lists them all, stays a few hundred kilobytes for a phone.
inline constexpr int64_t LIST_MAX = 3000;

// Merges the items into the group's list in order; writes, does not commit.
Merged add_rests(Db& db, int64_t group_id, const std::vector<ListItem>& items, std::string_view default_kind = "meal");

// add_rests for the ways users add places (add, upload, paste, import): when
// the places it would add or bring back do not fit under LIST_MAX, it throws
// the 400 error reply that says so, and the request's rollback leaves the
// list as it was. It stops merging as soon as the list would overflow.
Merged add_within_max(Db& db, int64_t group_id, const std::vector<ListItem>& items,
                      std::string_view default_kind = "meal");

// add_within_max for a visitor: also within the places the visitor's
// address may still add this hour (access/growth.hpp), refused whole with
// 429 and that bound's message when the batch does not fit it; what it adds
// is counted against the address. Every way users add places goes through it.
Merged add_places(GroupCtx& g, const std::vector<ListItem>& items, std::string_view default_kind = "meal");

// Active entries of the group, NEW_NAME not counted.
int64_t listed_count(Db& db, int64_t group_id);
// The refusal's message, given how many places were still free.
std::string list_full_message(int64_t room);

JsonObject act_add(GroupCtx& g);
JsonObject act_edit(GroupCtx& g);
JsonObject act_del(GroupCtx& g);
// {"ids": [...]}: removes the entries an import reported adding; replies
// {"ok": true, "removed": <count>}.
JsonObject act_undo_import(GroupCtx& g);

}  // namespace lw
