/*
 * Keeps one yes or no per member for today in the attendance table and turns those rows into the
 * JSON shown in the group's state. The write numbers answers with seq and the read sorts by it, so
 * seq alone carries the order in which nicks appear.
 */
#include "groups/attendance.hpp"

#include <string>

#include "http/api_error.hpp"
#include "store/statement.hpp"

namespace lw {

JsonObject act_attend(GroupCtx& g) {
  const Json* v = g.body().get("going");
  if (!v || !v->is_bool()) throw ApiError{400, "참석 여부(going)는 true 또는 false로 보내세요"};
  const int64_t going = v->as_bool() ? 1 : 0;

  // Only today's answers are ever read; earlier days go with the next answer.
  run(g.db, "DELETE FROM attendance WHERE group_id = ? AND d <> ?", g.group.id, g.today());

  // With seqs 1, 2 and 3 stored for today, the subquery gives 4, and a changed answer takes it
  // through excluded.seq. The first answer of a day finds no rows, so COALESCE makes it 1.
  run(g.db,
      "INSERT INTO attendance (group_id, d, uid, going, seq) "
      "VALUES (?1, ?2, ?3, ?4, (SELECT COALESCE(MAX(seq), 0) + 1 FROM attendance "
      "WHERE group_id = ?1 AND d = ?2)) "
      "ON CONFLICT (group_id, d, uid) DO UPDATE SET going = excluded.going, seq = excluded.seq "
      "WHERE going <> excluded.going",
      g.group.id, g.today(), g.member.uid, going);
  return {};
}

Json attendance_info(Db& db, int64_t group_id, std::string_view today, std::string_view uid) {
  SQLite::Statement q = statement(db,
                                  "SELECT a.uid, a.going, m.nick FROM attendance a "
                                  "JOIN members m ON m.group_id = a.group_id AND m.uid = a.uid "
                                  "WHERE a.group_id = ? AND a.d = ? ORDER BY a.seq",
                                  group_id, today);
  JsonArray going, out;
  bool mine = false, answered = false;
  while (q.executeStep()) {
    bool yes = q.getColumn(1).getInt64() != 0;
    (yes ? going : out).emplace_back(q.getColumn(2).getString());
    if (q.getColumn(0).getString() == uid) {
      answered = true;
      mine = yes;
    }
  }
  return JsonObject{{"going", std::move(going)}, {"mine", mine}, {"out", std::move(out)}, {"answered", answered}};
}

}  // namespace lw
