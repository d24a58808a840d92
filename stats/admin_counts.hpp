#pragma once
// The draws and confirmations behind the administrator's statistics, counted
// two ways that give the same figures: from the running tallies
// (store/tallies.hpp), a few hundred rows at any age of the file, or from the
// spins and visits themselves, every one of them stepped over once, for a
// file whose tallies are not those of its rows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/db.hpp"

namespace lw {

struct GroupCounts {
  std::string name;
  int64_t members = 0, spins = 0, confirms = 0;
  std::optional<std::string> last_d;  // the latest day of a spin, if any
  bool operator==(const GroupCounts&) const = default;
};

struct AdminCounts {
  int64_t spins = 0, confirms = 0;
  std::map<std::string, int64_t> spins_by_day, confirms_by_day;  // the days asked for only
  std::vector<int64_t> by_weekday = std::vector<int64_t>(7, 0);  // confirmations, Monday first
  std::vector<GroupCounts> groups;                               // by spins, highest first; ties by name, then id
  std::vector<std::pair<std::string, int64_t>> top;              // the `top_n` most confirmed names; ties by name
  bool operator==(const AdminCounts&) const = default;
};

// The counts for the days from first to last (day texts, first <= last).
// Rows whose day text is no valid date are on no weekday.
AdminCounts counts_from_tallies(Db& db, const std::string& first, const std::string& last, int top_n);
AdminCounts counts_from_rows(Db& db, const std::string& first, const std::string& last, int top_n);

}  // namespace lw
