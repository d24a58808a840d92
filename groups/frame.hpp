#pragma once
// The group action frame: POST /api/g/<id>/<action>, one row of the route
// table per action (host/routes.cpp).
#include <functional>
#include <string>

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

// An action that reads a large input (a file, a pasted list, a list code)
// does so in two stages: its read stage runs before the write transaction
// begins, so that a slow read holds no lock that colleagues' writes wait for,
// and gives back the write stage, which holds what was read and writes it
// inside the transaction. The stages meet through that one typed value.
using WriteStage = std::function<JsonObject(GroupCtx&)>;
using ReadStage = WriteStage (*)(Ctx&);

// The gates of every action: membership before everything (also before an
// action the table does not know), then the rights, then, with edit, the
// right to change the list. In a read transaction of its own, for a read
// stage or a request's head; throws the gates' ApiErrors.
void check_group_gates(Ctx& c, int64_t group_id, bool edit);

// The gates, then the read stage with no transaction open. Throws the gates'
// ApiErrors and whatever the read stage throws.
WriteStage read_stage(Ctx& c, int64_t group_id, bool edit, ReadStage read);

// The gates, then the action (an ActionFn or a read stage's WriteStage). The
// caller holds the write transaction and commits when this returns. The
// gates are checked again here, since rights may have changed while an input
// was read.
Reply group_action(Ctx& c, Db& db, int64_t group_id, bool edit, const WriteStage& action);

// The frame's answer to an action name no row names, once the visitor is
// known to be a member.
JsonObject unknown_action(GroupCtx& g);

}  // namespace lw
