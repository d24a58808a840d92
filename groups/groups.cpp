// Groups and membership: making a group, joining one with its code, and the
// membership question that every group endpoint asks first.
#include "groups/groups.hpp"

#include <charconv>

#include "access/admin.hpp"
#include "access/growth.hpp"
#include "access/throttle.hpp"
#include "base/field_limits.hpp"
#include "base/kinds.hpp"
#include "base/text.hpp"
#include "groups/member_actions.hpp"
#include "http/api_error.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

constexpr std::string_view NEW_MEMO = "아직 안 가본 곳";
constexpr std::string_view NOT_MEMBER = "이 그룹의 구성원이 아닙니다";

// The group with its rules; read_group reads its rows.
constexpr const char* GROUP_BY_ID =
    "SELECT g.*, COALESCE(r.recent_days, 0) AS recent_days, COALESCE(r.lunch_at, '') AS lunch_at, "
    "COALESCE(r.confirm_min_likes, 0) AS confirm_min_likes "
    "FROM groups g LEFT JOIN group_rules r ON r.group_id = g.id WHERE g.id = ?";

}  // namespace

std::string body_text(const Json& body, std::string_view key) {
  const Json* v = body.get(key);
  if (!v) return {};
  if (v->is_string()) return v->as_string();
  // A number typed where a text belongs is taken as written, so a list of
  // numbered places or a numeric nick survives a client that sends numbers.
  if (v->is_number()) return to_json(*v);
  return {};
}

// A code is the group's only key, so its symbols come from the strong
// source: no run of codes an attacker made tells the next one. Uniqueness
// is checked against every group, and the unique index on the column guards
// the race of two creations drawing the same code at once.
std::string new_code(Db& db, RandomSource& random) {
  SQLite::Statement taken(db, "SELECT 1 FROM groups WHERE code = ?");
  for (;;) {
    std::string code;
    for (int i = 0; i < 6; ++i) code += CODE_ALPHABET[random.below(CODE_ALPHABET.size())];
    bind_values(taken, code);
    if (!taken.executeStep()) return code;
  }
}

// Every group lists the pseudo-place once per kind; an existing row of that
// name and kind (listed or not) is left as it is.
void ensure_new_rows(Db& db, int64_t group_id) {
  SQLite::Statement ins(db,
                        "INSERT INTO restaurants (group_id, name, kind, memo, category, active) "
                        "VALUES (?, ?, ?, ?, '', 1) ON CONFLICT (group_id, kind, name) DO NOTHING");
  for (const Kind& k : KINDS) {
    bind_values(ins, group_id, NEW_NAME, k.code, NEW_MEMO);
    ins.exec();
  }
}

Membership member(Ctx& c, Db& db, int64_t group_id) {
  Membership m;
  SQLite::Statement g = statement(db, GROUP_BY_ID, group_id);
  if (!g.executeStep()) return m;
  m.group = read_group(g);

  SQLite::Statement q = statement(db, "SELECT * FROM members WHERE group_id = ? AND uid = ?", group_id, c.uid());
  if (q.executeStep()) m.member = read_member(q);
  return m;
}

int64_t path_group_id(const Ctx& c) {
  if (c.params.empty()) return 0;
  const std::string& text = c.params.front();
  int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return id;
}

std::pair<GroupRow, MemberRow> require_member(Ctx& c, Db& db, int64_t group_id) {
  Membership m = member(c, db, group_id);
  // A missing group and a missing membership look the same from outside, so
  // group ids cannot be probed.
  if (!m.group || !m.member) throw ApiError{403, std::string(NOT_MEMBER)};
  return {std::move(*m.group), std::move(*m.member)};
}

GroupRoster require_member_roster(Ctx& c, Db& db, int64_t group_id) {
  GroupRoster r;
  SQLite::Statement g = statement(db, GROUP_BY_ID, group_id);
  if (!g.executeStep()) throw ApiError{403, std::string(NOT_MEMBER)};
  r.group = read_group(g);

  SQLite::Statement q = statement(db,
                                  "SELECT group_id, uid, nick, role, joined FROM members WHERE group_id = ? "
                                  "ORDER BY joined, rowid",
                                  group_id);
  std::optional<size_t> visitor;
  while (q.executeStep()) {
    MemberRow m = read_member(q);
    if (!visitor && m.uid == c.uid()) visitor = r.members.size();
    r.members.push_back(std::move(m));
  }
  if (!visitor) throw ApiError{403, std::string(NOT_MEMBER)};
  r.visitor = *visitor;
  return r;
}

Reply api_group_create(Ctx& c, Db& db) {
  if (get_set(db, "setup_done") != "1") throw ApiError{403, "초기 설정이 끝나지 않았습니다"};
  if (get_set(db, "open_create", "1") != "1" && !is_admin(c, db))
    throw ApiError{403, "그룹은 관리자만 만들 수 있습니다"};

  std::string name = trim_cut(body_text(c.body, "name"), GROUP_NAME_MAX);
  std::string nick = trim_cut(body_text(c.body, "nick"), NICK_MAX);
  if (nick.empty()) nick = "방장";
  if (name.empty()) throw ApiError{400, "그룹 이름을 입력하세요"};

  // Growth bounds (access/growth.hpp); the administrator and the installing
  // PC have none.
  const Allowance allowed = growth_allowance(c, db, GROUP_CREATIONS);
  if (!allowed.exempt) {
    if (allowed.room <= 0) {
      Reply r = error_reply(group_rate_message(allowed.wait), 429);
      r.extra.emplace_back("Retry-After", std::to_string(allowed.wait));
      return r;
    }
    if (db.execAndGet("SELECT COUNT(*) FROM groups").getInt64() >= GROUPS_MAX)
      throw ApiError{400, groups_full_message()};
  }

  std::string code = new_code(db, *c.server.env.random);
  run(db, "INSERT INTO groups (name, code, created) VALUES (?, ?, ?)", name, code, c.moment.now);
  int64_t id = db.getLastInsertRowid();
  run(db, "INSERT INTO members (group_id, uid, nick, role, joined) VALUES (?, ?, ?, 'owner', ?)", id, c.uid(), nick,
      c.moment.now);

  ensure_new_rows(db, id);
  count_growth(db, allowed, 1);
  return ok_reply({{"group_id", id}, {"code", code}});
}

namespace {

Reply join_wait_reply(int64_t wait) {
  Reply r = kept_error_reply(join_wait_message(wait), 400);
  r.extra.emplace_back("Retry-After", std::to_string(wait));
  return r;
}

}  // namespace

Reply api_join(Ctx& c, Db& db) {
  const int64_t now = unix_now();
  const std::string key = join_key(c.ip());
  std::optional<ThrottleRecord> record = load_throttle(db, key);
  if (int64_t wait = throttle_wait(record, now); wait > 0) return join_wait_reply(wait);

  std::string code = to_upper(trim(body_text(c.body, "code")));
  SQLite::Statement g = statement(db, "SELECT id FROM groups WHERE code = ?", code);
  if (code.empty() || !g.executeStep()) {
    // An empty code guesses nothing and is not counted. A wrong one is a
    // kept error: the miss is committed although the reply refuses.
    if (code.empty()) throw ApiError{400, "공유코드가 맞지 않습니다"};
    ThrottleRecord next = after_failure(record, now);
    save_throttle(db, key, next, now);
    if (int64_t wait = throttle_wait(next, now); wait > 0) return join_wait_reply(wait);
    return kept_error_reply("공유코드가 맞지 않습니다", 400);
  }
  // A right code leaves the record alone: a member of one group who keeps
  // joining it between guesses must not earn free misses that way.
  int64_t id = g.getColumn(0).getInt64();

  const bool already = statement(db, "SELECT 1 FROM members WHERE group_id = ? AND uid = ?", id, c.uid()).executeStep();
  if (!already) {
    SQLite::Statement n = statement(db, "SELECT COUNT(*) FROM members WHERE group_id = ?", id);
    n.executeStep();
    if (n.getColumn(0).getInt64() >= MAX_MEMBERS)
      throw ApiError{400, "이 그룹은 인원이 가득 찼습니다 (최대 " + std::to_string(MAX_MEMBERS) + "명)"};
  }

  std::string nick = trim_cut(body_text(c.body, "nick"), NICK_MAX);
  if (nick.empty()) nick = "손님";
  // A client that asks for it ("unique_nick") is told before joining when
  // another member already goes by that nick; a member joining again keeps
  // their own nick and is not asked.
  if (const Json* u = c.body.get("unique_nick"); u && u->is_set()) {
    if (!already && nick_taken(db, id, nick, c.uid())) throw ApiError{400, nick_taken_message(nick)};
  }

  // Joining again changes nothing: nick, role and join time stay.
  run(db,
      "INSERT INTO members (group_id, uid, nick, role, joined) "
      "VALUES (?, ?, ?, 'member', ?) ON CONFLICT (group_id, uid) DO NOTHING",
      id, c.uid(), nick, c.moment.now);
  return ok_reply({{"group_id", id}});
}

}  // namespace lw
