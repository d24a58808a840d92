#pragma once
// The candidate pool: which places of a group's list may be drawn today.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/weekdays.hpp"
#include "store/db.hpp"
#include "store/rows.hpp"

namespace lw {

// An active entry of a group's list.
struct PlaceRow {
  int64_t id = 0;
  std::string name, kind, category, memo;
  WeekdaySet closed = 0;  // the weekdays it is closed
};

// One visit of a group's history.
struct VisitRow {
  int64_t id = 0;
  std::string kind, name, d;
  std::optional<int64_t> spin_id;
  std::optional<std::string> changed_from;
};

// The names that may be drawn for the group, kind and category on the given
// day text, in list order (ascending entry id):
//   - active entries of that kind (and, when category is not empty, exactly
//     that category), NEW_NAME left out;
//   - without the places closed on today's weekday;
//   - when the group's exclude_week is set, without the names of the group's
//     visits of that kind in today's ISO week (under the names they carry now);
//   - when its recent_days N is above 0, also without the names of its
//     visits of that kind on the last N days, today included;
//   - NEW_NAME last, when include_new is set and no category is given.
// May be empty. Only reads.
std::vector<std::string> pool(Db& db, const GroupRow& group, std::string_view kind, std::string_view category,
                              std::string_view today);

// The days whose visits the rules above can look at, from <= d < until:
// today's week reaches six days either side, the recent days back from
// today. Visits outside never change the pool, so they need not be read.
struct DayRange {
  std::string from, until;
};
DayRange pool_visit_days(const GroupRow& group, std::string_view today);

// The group's visits of the kind on those days, newest first: every visit
// the rules above (and today's confirmation) look at, found by the
// visits_by_group index. Only reads.
std::vector<VisitRow> visits_near(Db& db, const GroupRow& group, std::string_view kind, std::string_view today);

// The same rule over rows already read: places are the group's active
// entries in ascending id order (of any kind and category) with their
// closed days, visits any of the group's visits (those of other kinds and
// days are passed over).
std::vector<std::string> pool_of(const GroupRow& group, std::string_view kind, std::string_view category,
                                 std::string_view today, const std::vector<PlaceRow>& places,
                                 const std::vector<VisitRow>& visits);

}  // namespace lw
