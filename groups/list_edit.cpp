// The group's list: add_rests, the one routine through which every way of
// adding places merges into the list, and the editing actions.
#include "groups/list_edit.hpp"

#include <algorithm>

#include "access/growth.hpp"
#include "base/field_limits.hpp"
#include "base/ints.hpp"
#include "base/kinds.hpp"
#include "base/text.hpp"
#include "groups/closed_days.hpp"
#include "groups/groups.hpp"
#include "http/api_error.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

struct ListFull {};

// Entries are unique per group, kind and name whether listed or removed, so
// every item either meets its one entry or makes it. Each lookup sees the
// writes of earlier items, which is what counts a repeated name once as
// added and then as skipped.
// room: how many entries may still be added or brought back; none for no bound.
Merged merge(Db& db, int64_t group_id, const std::vector<ListItem>& items, std::string_view default_kind,
             std::optional<int64_t> room) {
  SQLite::Statement find(db,
                         "SELECT id, active, category, memo FROM restaurants "
                         "WHERE group_id = ? AND kind = ? AND name = ?");
  SQLite::Statement fill(db, "UPDATE restaurants SET category = ?, memo = ? WHERE id = ?");
  SQLite::Statement revive(db, "UPDATE restaurants SET active = 1, category = ?, memo = ? WHERE id = ?");
  SQLite::Statement insert(db,
                           "INSERT INTO restaurants (group_id, name, kind, memo, category, active) "
                           "VALUES (?, ?, ?, ?, ?, 1)");
  Merged r;
  for (const ListItem& item : items) {
    std::string name = trim_cut(item.name, PLACE_NAME_MAX);
    std::string kind = item.kind && !item.kind->empty() ? *item.kind : std::string(default_kind);
    std::string category = trim_cut(item.category.value_or(""), CATEGORY_MAX);
    std::string memo = trim_cut(item.memo.value_or(""), MEMO_MAX);
    if (name.empty() || name == NEW_NAME || !is_kind(kind)) {
      ++r.skipped;
      continue;
    }

    bind_values(find, group_id, kind, name);
    if (!find.executeStep()) {
      bind_values(insert, group_id, name, kind, memo, category);
      if (room && r.added >= *room) throw ListFull{};
      insert.exec();
      r.ids.push_back(db.getLastInsertRowid());
      if (item.closed && *item.closed != 0) set_closed_days(db, db.getLastInsertRowid(), *item.closed);
      ++r.added;
      continue;
    }
    int64_t id = find.getColumn("id").getInt64();
    bool active = find.getColumn("active").getInt64() != 0;
    std::string own_category = find.getColumn("category").getString();
    std::string own_memo = find.getColumn("memo").getString();
    find.reset();

    if (active) {
      // A listed entry keeps what it has and only takes what it lacks.
      std::string new_category = own_category.empty() ? category : own_category;
      std::string new_memo = own_memo.empty() ? memo : own_memo;
      if (new_category != own_category || new_memo != own_memo) {
        bind_values(fill, new_category, new_memo, id);
        fill.exec();
      }
      // Closed days are filled like the blanks: only where it has none.
      if (item.closed && *item.closed != 0 && closed_days_of(db, id) == 0) set_closed_days(db, id, *item.closed);
      ++r.skipped;
    } else {
      // A removed entry comes back as the item describes it.
      if (room && r.added >= *room) throw ListFull{};
      bind_values(revive, category, memo, id);
      revive.exec();
      r.ids.push_back(id);
      if (item.closed) set_closed_days(db, id, *item.closed);
      ++r.added;
    }
  }
  return r;
}

}  // namespace

Merged add_rests(Db& db, int64_t group_id, const std::vector<ListItem>& items, std::string_view default_kind) {
  return merge(db, group_id, items, default_kind, std::nullopt);
}

int64_t listed_count(Db& db, int64_t group_id) {
  SQLite::Statement q = statement(
      db, "SELECT COUNT(*) FROM restaurants WHERE group_id = ? AND active = 1 AND name <> ?", group_id, NEW_NAME);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

std::string list_full_message(int64_t room) {
  const std::string max = std::to_string(LIST_MAX);
  if (room <= 0)
    return "목록이 가득 찼습니다: 한 그룹의 목록은 " + max +
           "곳까지입니다. 아무것도 추가하지 않았습니다. 쓰지 않는 식당을 지운 뒤에 다시 해 보세요";
  return "목록에 자리가 모자랍니다: 한 그룹의 목록은 " + max + "곳까지라 " + std::to_string(room) +
         "곳만 더 넣을 수 있는데, 새로 넣을 식당이 그보다 많아 아무것도 추가하지 않았습니다";
}

namespace {

// Merges within the list's room and, when given, what the address may still
// add; a batch that does not fit is refused whole with the message of the
// tighter bound (the list's when both are as tight).
Merged merge_within(Db& db, int64_t group_id, const std::vector<ListItem>& items, std::string_view default_kind,
                    const Allowance* by_address) {
  int64_t room = std::max<int64_t>(0, LIST_MAX - listed_count(db, group_id));
  const bool address_tighter = by_address && !by_address->exempt && by_address->room < room;
  try {
    return merge(db, group_id, items, default_kind, address_tighter ? by_address->room : room);
  } catch (const ListFull&) {
    if (address_tighter) throw ApiError{429, place_rate_message(by_address->room, by_address->wait)};
    throw ApiError{400, list_full_message(room)};
  }
}

}  // namespace

Merged add_within_max(Db& db, int64_t group_id, const std::vector<ListItem>& items, std::string_view default_kind) {
  return merge_within(db, group_id, items, default_kind, nullptr);
}

Merged add_places(GroupCtx& g, const std::vector<ListItem>& items, std::string_view default_kind) {
  const Allowance allowed = growth_allowance(g.c, g.db, PLACES_ADDED);
  Merged m = merge_within(g.db, g.group.id, items, default_kind, &allowed);
  count_growth(g.db, allowed, m.added);
  return m;
}

JsonObject act_add(GroupCtx& g) {
  const Json& b = g.body();
  std::string kind = body_text(b, "kind");
  if (!is_kind(kind)) kind = "meal";
  ListItem item{body_text(b, "name"), kind, body_text(b, "category"), body_text(b, "memo")};
  // Nothing added means the name was taken or unusable; the error reply also
  // undoes any blank filling of the entry that was met.
  if (add_places(g, {item}).added == 0) throw ApiError{400, "이미 있거나 쓸 수 없는 이름입니다"};
  return {};
}

JsonObject act_edit(GroupCtx& g) {
  const Json& b = g.body();
  int64_t id = read_int_member(b, "id", 0);
  std::string new_name = trim_cut(body_text(b, "name"), PLACE_NAME_MAX);

  SQLite::Statement q =
      statement(g.db, "SELECT name, kind FROM restaurants WHERE id = ? AND group_id = ?", id, g.group.id);
  bool found = q.executeStep();
  std::string name = found ? q.getColumn("name").getString() : "";
  std::string kind = found ? q.getColumn("kind").getString() : "";
  q.reset();
  if (!found || name == NEW_NAME || new_name.empty() || new_name == NEW_NAME)
    throw ApiError{400, "수정할 수 없는 식당입니다"};

  if (new_name != name) {
    SQLite::Statement clash = statement(g.db,
                                        "SELECT 1 FROM restaurants WHERE group_id = ? AND kind = ? AND name = ? "
                                        "AND active = 1",
                                        g.group.id, kind, new_name);
    if (clash.executeStep()) throw ApiError{400, "같은 이름의 식당이 이미 있습니다"};
  }

  // A removed entry that holds the new name gives way, so that names stay
  // unique per group and kind.
  run(g.db,
      "DELETE FROM restaurants WHERE group_id = ? AND kind = ? AND name = ? "
      "AND active = 0 AND id <> ?",
      g.group.id, kind, new_name, id);

  run(g.db, "UPDATE restaurants SET name = ?, category = ?, memo = ? WHERE id = ?", new_name,
      trim_cut(body_text(b, "category"), CATEGORY_MAX), trim_cut(body_text(b, "memo"), MEMO_MAX), id);
  return {};
}

// Removing only clears the flag; adding the name again brings the entry back.
JsonObject act_del(GroupCtx& g) {
  run(g.db, "UPDATE restaurants SET active = 0 WHERE id = ? AND group_id = ? AND name <> ?",
      read_int_member(g.body(), "id", 0), g.group.id, NEW_NAME);
  return {};
}

// Takes back what one import added: the entries whose ids its reply named
// are removed again (those it brought back return to removed), all in one
// commit. Entries removed meanwhile, and ids of other groups, are passed over.
JsonObject act_undo_import(GroupCtx& g) {
  const Json* ids = g.body().get("ids");
  if (!ids || !ids->is_array()) throw ApiError{400, "되돌릴 식당이 없습니다"};
  if (ids->as_array().size() > static_cast<size_t>(LIST_MAX))
    throw ApiError{400, "한 번에 되돌릴 수 있는 식당은 " + std::to_string(LIST_MAX) + "곳까지입니다"};
  // Every id is read before the first write.
  std::vector<int64_t> wanted;
  for (const Json& v : ids->as_array()) wanted.push_back(read_int(v));
  SQLite::Statement q(g.db,
                      "UPDATE restaurants SET active = 0 WHERE id = ? AND group_id = ? AND active = 1 AND name <> ?");
  int64_t removed = 0;
  for (int64_t id : wanted) {
    bind_values(q, id, g.group.id, NEW_NAME);
    removed += q.exec();
  }
  return {{"removed", removed}};
}

}  // namespace lw
