#pragma once
// The routing tables and the group action table.
#include <string_view>
#include <vector>

#include "groups/frame.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

using DbEndpoint = Reply (*)(Ctx&, Db&);

// An endpoint that opens its own connections and transactions, for work
// that must be done before or around the write lock (or needs no database).
using OwnEndpoint = Reply (*)(Ctx&);

struct GetRoute {
  enum class Kind { File, Asset, Template, Api, Own };
  std::string_view pattern;
  Kind kind;
  std::string_view target;    // File: file name in STATIC; Asset: folder in STATIC; Template: extension
  std::string_view ctype;     // File only
  bool cached = false;        // File only: public, a day
  DbEndpoint fn = nullptr;    // Api only
  OwnEndpoint own = nullptr;  // Own only
};

// The right a route asks for, checked from the request's head alone before
// its body is received; throws the refusal as an ApiError.
using HeadGate = void (*)(Ctx&);

struct PostRoute {
  std::string_view pattern;
  DbEndpoint fn;  // nullptr: the group action frame (unless own is set)
  OwnEndpoint own = nullptr;
  bool raw_body = false;  // the body is a file, not JSON
  HeadGate gate = nullptr;
  // The administrator's clean-up (deleting a group, restoring): on a full
  // disk it gives up the room held back for it and is tried once more.
  bool cleanup = false;
};

const std::vector<GetRoute>& get_routes();
const std::vector<PostRoute>& post_routes();
const std::vector<ActionEntry>& group_actions();

// The head gate of the group action frame: membership and the edit right of
// the actions that take a large body (upload, paste, import).
void group_action_head_gate(Ctx& c);

// The routes that cost or reveal something: every /api/admin route and the
// workbook and CSV exports. Their requests, GET included, must come from
// this server's own page or a plain navigation, sent to a name of this
// server (access/same_origin.hpp, require_own_host).
bool guarded_route(std::string_view path);

}  // namespace lw
