#pragma once
// The candidate pool: which places of a group's list may be drawn today.
#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"
#include "store/rows.hpp"

namespace lw {

// The names that may be drawn for the group, kind and category on the given
// day text, in list order (ascending entry id):
//   - active entries of that kind (and, when category is not empty, exactly
//     that category), NEW_NAME left out;
//   - when the group's exclude_week is set, without the names of the group's
//     visits of that kind in today's ISO week (under the names they carry now);
//   - NEW_NAME last, when include_new is set and no category is given.
// May be empty. Only reads.
std::vector<std::string> pool(Db& db, const GroupRow& group, std::string_view kind,
                              std::string_view category, std::string_view today);

}  // namespace lw
