// What can be done to a membership besides leaving: changing one's own nick,
// and, for the group's manager, removing a member and handing the owner's
// role on.
#include "groups/member_actions.hpp"

#include "base/field_limits.hpp"
#include "base/text.hpp"
#include "groups/groups.hpp"
#include "groups/member_key.hpp"
#include "http/api_error.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

// The uid of the member of this group whose key the body's "member" names.
// Keys are read from a scan of the group's members (a few hundred at most),
// since a key is not stored.
std::string named_member(GroupCtx& g) {
  std::string key = body_text(g.body(), "member");
  SQLite::Statement q = statement(g.db, "SELECT uid FROM members WHERE group_id = ?", g.group.id);
  while (q.executeStep()) {
    std::string uid = q.getColumn(0).getString();
    if (!key.empty() && member_key(g.group.id, uid) == key) return uid;
  }
  throw ApiError{400, "그 구성원은 이미 이 그룹에 없습니다"};
}

}  // namespace

std::string nick_taken_message(std::string_view nick) {
  return "이 그룹에는 이미 ‘" + std::string(nick) + "’ 별명이 있습니다. 다른 별명을 입력하세요";
}

bool nick_taken(Db& db, int64_t group_id, std::string_view nick, std::string_view except_uid) {
  SQLite::Statement q =
      statement(db, "SELECT 1 FROM members WHERE group_id = ? AND nick = ? AND uid <> ?", group_id, nick, except_uid);
  return q.executeStep();
}

// Two members with one nick cannot be told apart in the list, the votes or
// the statistics, so a nick another member holds is refused.
JsonObject act_nick(GroupCtx& g) {
  std::string nick = trim(body_text(g.body(), "nick"));
  if (nick.empty()) throw ApiError{400, "별명을 입력하세요"};
  if (cp_len(nick) > NICK_MAX) throw ApiError{400, "별명은 " + std::to_string(NICK_MAX) + "자까지 쓸 수 있습니다"};
  if (nick_taken(g.db, g.group.id, nick, g.member.uid)) throw ApiError{400, nick_taken_message(nick)};
  run(g.db, "UPDATE members SET nick = ? WHERE group_id = ? AND uid = ?", nick, g.group.id, g.member.uid);
  return {};
}

// A ghost member (a phone that was reset, a colleague who left the office)
// is removed by the manager; the votes already cast stay with their draws.
JsonObject act_remove_member(GroupCtx& g) {
  if (!g.manager) throw ApiError{403, "방장만 구성원을 내보낼 수 있습니다"};
  std::string uid = named_member(g);
  if (uid == g.member.uid) throw ApiError{400, "자신은 내보낼 수 없습니다. 그룹에서 나가려면 ‘그룹 나가기’를 누르세요"};
  run(g.db, "DELETE FROM members WHERE group_id = ? AND uid = ?", g.group.id, uid);
  return {};
}

// The group has one owner after this: the named member. Whoever held the
// role before (the manager who hands it on, or an owner an administrator
// replaces) becomes a member.
JsonObject act_hand_over(GroupCtx& g) {
  if (!g.manager) throw ApiError{403, "방장만 방장을 넘길 수 있습니다"};
  std::string uid = named_member(g);
  run(g.db, "UPDATE members SET role = 'member' WHERE group_id = ? AND role = 'owner' AND uid <> ?", g.group.id, uid);
  run(g.db, "UPDATE members SET role = 'owner' WHERE group_id = ? AND uid = ?", g.group.id, uid);
  return {};
}

}  // namespace lw
