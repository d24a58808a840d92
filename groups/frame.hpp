#pragma once
// The group action frame: POST /api/g/<id>/<action>.
#include <any>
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
// membership and rights, today (fixed once for the request), and what the
// action's read stage made of the request.
struct GroupCtx {
  Ctx& c;
  Db& db;
  GroupRow group;
  MemberRow member;
  bool manager = false;
  bool editor = false;
  const std::any* input = nullptr;
  const std::string& today() const { return c.moment.today; }
  const std::string& now() const { return c.moment.now; }
  const Json& body() const { return c.body; }
};

// An action returns the members it adds to {"ok": true} or throws ApiError.
using ActionFn = JsonObject (*)(GroupCtx&);
// Reads what an action is given (a file, a pasted list, a list code) into
// what it writes. It runs before the write transaction begins, so that a
// slow read holds no lock that colleagues' writes wait for.
using ReadFn = std::any (*)(Ctx&);
enum class Gate { Member, Editor };
struct ActionEntry {
  std::string_view name;
  Gate gate;
  ActionFn fn;
  ReadFn read = nullptr;
};

// For an action with a read stage, the membership and edit gates in a read
// transaction of their own; nothing for any other action. From the request's
// head alone, so a refused visitor's body need not even be received. Throws
// the gates' ApiErrors.
void check_read_gates(Ctx& c, int64_t group_id, const std::string& action, const std::vector<ActionEntry>& table);

// For an action with a read stage: the membership and edit gates, checked in
// a read transaction of their own (a visitor they refuse costs no reading),
// then the read stage with no transaction open. Returns its result for
// group_action; empty for every other action, which is then not looked at
// here. Throws the gates' ApiErrors and whatever the read stage throws.
std::any read_action_input(Ctx& c, int64_t group_id, const std::string& action, const std::vector<ActionEntry>& table);

// Membership gate, rights, edit gate, dispatch through the table. The caller
// holds the write transaction and commits when this returns. The gates are
// checked again here, since rights may have changed while the input was read.
Reply group_action(Ctx& c, Db& db, int64_t group_id, const std::string& action, const std::vector<ActionEntry>& table,
                   const std::any& input = {});

}  // namespace lw
