// Reading spins and their votes, shared by the actions and the snapshot.
#include "draw/draw.hpp"

#include "store/statement.hpp"

namespace lw {

std::optional<SpinRow> todays_spin(Db& db, int64_t group_id, std::string_view kind, std::string_view today) {
  SQLite::Statement q = statement(db,
                                  "SELECT id, group_id, kind, name, d, ts, status, by_uid, category FROM spins "
                                  "WHERE group_id = ? AND kind = ? AND d = ? ORDER BY id DESC LIMIT 1",
                                  group_id, kind, today);
  // A spin of another kind or day does not count here, and columns may be read only after a step
  // that gave a row.
  if (!q.executeStep()) return std::nullopt;
  SpinRow s;
  s.id = q.getColumn("id").getInt64();
  s.group_id = q.getColumn("group_id").getInt64();
  s.kind = q.getColumn("kind").getString();
  s.name = q.getColumn("name").getString();
  s.d = q.getColumn("d").getString();
  s.ts = q.getColumn("ts").getString();
  s.status = q.getColumn("status").getString();
  s.by_uid = q.getColumn("by_uid").getString();
  s.category = q.getColumn("category").getString();
  return s;
}

VoteCount vote_count(Db& db, int64_t spin_id) {
  // SUM over no rows is NULL, which COALESCE turns into 0, so a spin without votes gives 0 and 0.
  SQLite::Statement q = statement(db,
                                  "SELECT COALESCE(SUM(vote = 1), 0) AS up, COALESCE(SUM(vote = -1), 0) AS down "
                                  "FROM votes WHERE spin_id = ?",
                                  spin_id);
  // An aggregate without GROUP BY yields one row even when nothing matches, so there is a row to
  // read.
  q.executeStep();
  return {q.getColumn("up").getInt64(), q.getColumn("down").getInt64()};
}

Json spin_info(Db& db, const std::optional<SpinRow>& spin, std::string_view uid) {
  if (!spin) return nullptr;
  // The counts, the visitor's own vote and the voters' nicks in voting
  // order from one read of the spin's votes. Voters who have left the group
  // still count but are named nowhere.
  VoteCount n;
  int64_t mine = 0;
  JsonArray likes, dislikes;
  // The LEFT JOIN keeps a vote whose voter has no members row and gives it a null nick; an inner
  // join would drop it from the counts.
  SQLite::Statement q = statement(db,
                                  "SELECT v.uid, v.vote, m.nick FROM votes v "
                                  "LEFT JOIN members m ON m.group_id = ? AND m.uid = v.uid "
                                  "WHERE v.spin_id = ? ORDER BY v.rowid",
                                  spin->group_id, spin->id);
  while (q.executeStep()) {
    int64_t vote = q.getColumn(1).getInt64();
    // Each comparison adds 1 or 0: votes 1, 1 and -1 give up 2 and down 1, and another value adds
    // to neither.
    n.up += vote == 1;
    n.down += vote == -1;
    if (q.getColumn(0).getString() == uid) mine = vote;
    // A null nick is skipped here, after its vote was counted, so likes can be shorter than up.
    if (!q.getColumn(2).isNull() && (vote == 1 || vote == -1))
      (vote == 1 ? likes : dislikes).emplace_back(q.getColumn(2).getString());
  }
  // The nick lists are moved from here and must not be read afterwards.
  return JsonObject{{"id", spin->id},
                    {"name", spin->name},
                    {"category", spin->category},
                    {"status", spin->status},
                    {"ts", spin->ts},
                    {"up", n.up},
                    {"down", n.down},
                    {"mine", mine},
                    {"likes", std::move(likes)},
                    {"dislikes", std::move(dislikes)}};
}

}  // namespace lw
