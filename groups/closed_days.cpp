/*
 * Stores the weekdays on which a place is closed as one closed_days row per day and carries them
 * in memory as a bit set. Reads fold the rows into the set and drop numbers outside 1 to 7; a
 * write replaces all of an entry's rows. act_closed checks the entry and the whole list before
 * set_closed_days touches the table.
 */
#include "groups/closed_days.hpp"

#include <string>

#include "base/kinds.hpp"
#include "http/api_error.hpp"
#include "store/statement.hpp"

namespace lw {

std::map<int64_t, WeekdaySet> group_closed_days(Db& db, int64_t group_id) {
  SQLite::Statement q = statement(db,
                                  "SELECT c.restaurant_id, c.day FROM closed_days c "
                                  "JOIN restaurants r ON r.id = c.restaurant_id WHERE r.group_id = ?",
                                  group_id);
  std::map<int64_t, WeekdaySet> out;
  while (q.executeStep()) {
    int64_t day = q.getColumn(1).getInt64();
    if (day >= 1 && day <= 7) out[q.getColumn(0).getInt64()] |= weekday_bit(static_cast<int>(day));
  }
  return out;
}

// Each character is read on its own, so commas fall away and order does not matter: "3,1" gives
// the bits of 1 and 3.
WeekdaySet closed_days_column(const SQLite::Column& column) {
  WeekdaySet s = 0;
  if (column.isNull()) return s;
  // Digits 1 to 7 joined by commas, as group_concat writes them.
  for (char c : column.getString())
    if (c >= '1' && c <= '7') s |= weekday_bit(c - '0');
  return s;
}

WeekdaySet closed_days_of(Db& db, int64_t restaurant_id) {
  SQLite::Statement q = statement(db, "SELECT day FROM closed_days WHERE restaurant_id = ?", restaurant_id);
  WeekdaySet s = 0;
  while (q.executeStep()) {
    int64_t day = q.getColumn(0).getInt64();
    if (day >= 1 && day <= 7) s |= weekday_bit(static_cast<int>(day));
  }
  return s;
}

// The delete and the inserts are separate statements, so the caller needs an open transaction for
// them to land together.
void set_closed_days(Db& db, int64_t restaurant_id, WeekdaySet days) {
  run(db, "DELETE FROM closed_days WHERE restaurant_id = ?", restaurant_id);
  SQLite::Statement ins(db, "INSERT INTO closed_days (restaurant_id, day) VALUES (?, ?)");
  for (int d : weekday_list(days)) {
    bind_values(ins, restaurant_id, d);
    ins.exec();
  }
}

JsonArray closed_json(WeekdaySet days) {
  JsonArray out;
  for (int d : weekday_list(days)) out.emplace_back(d);
  return out;
}

JsonObject act_closed(GroupCtx& g) {
  const Json* id = g.body().get("id");
  SQLite::Statement q = statement(g.db, "SELECT name FROM restaurants WHERE id = ? AND group_id = ? AND active = 1",
                                  id && id->is_int() ? id->as_int() : int64_t{0}, g.group.id);
  // The pseudo-place is stored as an active row too, so it has to be refused by name.
  if (!q.executeStep() || q.getColumn(0).getString() == NEW_NAME)
    throw ApiError{400, "휴무일을 정할 수 없는 식당입니다"};
  const int64_t entry = id->as_int();

  const ApiError bad_days{400, "휴무일은 1(월)~7(일) 요일 번호의 목록으로 보내세요"};
  const Json* days = g.body().get("days");
  // Repeated days merge in the set but count toward the seven: [1, 1, 3] stores 1 and 3, while
  // eight times 1 is refused.
  if (!days || !days->is_array() || days->as_array().size() > 7) throw bad_days;
  WeekdaySet set = 0;
  for (const Json& d : days->as_array()) {
    if (!d.is_int() || d.as_int() < 1 || d.as_int() > 7) throw bad_days;
    set |= weekday_bit(static_cast<int>(d.as_int()));
  }
  set_closed_days(g.db, entry, set);
  return {};
}

}  // namespace lw
