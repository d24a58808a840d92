#pragma once
// The group action frame: POST /api/g/<id>/<action>.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"
#include "store/rows.hpp"

namespace lw {

// What an action sees: the request, the connection, the group, the visitor's
// membership and rights, and today (fixed once for the request).
struct GroupCtx {
  Ctx& c;
  Db& db;
  GroupRow group;
  MemberRow member;
  bool manager = false;
  bool editor = false;
  const std::string& today() const { return c.moment.today; }
  const std::string& now() const { return c.moment.now; }
  const Json& body() const { return c.body; }
};

// An action returns the members it adds to {"ok": true} or throws ApiError.
using ActionFn = JsonObject (*)(GroupCtx&);
enum class Gate { Member, Editor };
struct ActionEntry {
  std::string_view name;
  Gate gate;
  ActionFn fn;
};

// Membership gate, rights, edit gate, dispatch through the table. The caller
// holds the write transaction and commits when this returns.
Reply group_action(Ctx& c, Db& db, int64_t group_id, const std::string& action,
                   const std::vector<ActionEntry>& table);

}  // namespace lw
