/*
 * Builds one group's per-place tally in two reads that meet in a map keyed by kind and name. The
 * first read seeds the listed places with zero counts, the second fills in or adds whatever the
 * spins mention, and the merged rows are then sorted and turned into JSON.
 */
#include "stats/fairness.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/kinds.hpp"

namespace lw {

namespace {

struct Figures {
  std::string name, kind;
  int64_t drawn = 0, confirmed = 0, disliked = 0;
};

// Any kind other than these two ranks last.
int kind_rank(const std::string& kind) { return kind == "meal" ? 0 : kind == "dessert" ? 1 : 2; }

}  // namespace

JsonArray place_fairness(Db& db, int64_t group_id) {
  std::map<std::pair<std::string, std::string>, Figures> by_place;  // (kind, name)
  {
    SQLite::Statement q(db, "SELECT kind, name FROM restaurants WHERE group_id = ? AND active = 1 AND name <> ?");
    q.bind(1, group_id);
    // Only this read filters the name out; the spins read below does not, so one draw is enough to
    // bring it in.
    q.bind(2, std::string(NEW_NAME));
    while (q.executeStep()) {
      Figures f{q.getColumn(1).getString(), q.getColumn(0).getString()};
      by_place.emplace(std::make_pair(f.kind, f.name), f);
    }
  }
  {
    // One pass over the group's spins; each spin's dislikes are found by the
    // votes' key.
    SQLite::Statement q(db,
                        "SELECT s.kind, s.name, COUNT(*), SUM(s.status = 'confirmed'), "
                        "SUM((SELECT COUNT(*) FROM votes v WHERE v.spin_id = s.id AND v.vote = -1)) "
                        "FROM spins s WHERE s.group_id = ? GROUP BY s.kind, s.name");
    q.bind(1, group_id);
    while (q.executeStep()) {
      Figures f{q.getColumn(1).getString(), q.getColumn(0).getString()};
      // emplace leaves an existing entry alone and returns it, so a listed place is updated and an
      // unlisted one is added.
      Figures& at = by_place.emplace(std::make_pair(f.kind, f.name), f).first->second;
      at.drawn = q.getColumn(2).getInt64();
      at.confirmed = q.getColumn(3).getInt64();
      at.disliked = q.getColumn(4).getInt64();
    }
  }
  std::vector<Figures> rows;
  rows.reserve(by_place.size());
  for (auto& [key, f] : by_place) rows.push_back(std::move(f));
  std::sort(rows.begin(), rows.end(), [](const Figures& a, const Figures& b) {
    // Negated counts put the highest first in an ascending sort: 5 draws against 3 compares -5 <
    // -3.
    return std::make_tuple(-a.drawn, -a.confirmed, std::cref(a.name), kind_rank(a.kind)) <
           std::make_tuple(-b.drawn, -b.confirmed, std::cref(b.name), kind_rank(b.kind));
  });
  JsonArray out;
  out.reserve(rows.size());
  for (const Figures& f : rows)
    out.push_back(JsonObject{
        {"name", f.name}, {"kind", f.kind}, {"drawn", f.drawn}, {"confirmed", f.confirmed}, {"disliked", f.disliked}});
  return out;
}

}  // namespace lw
