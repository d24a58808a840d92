#pragma once
// The route table: one row per endpoint, the group actions included. The
// request reader (the body's bound, the gate checked from the head), the
// dispatcher (the body's kind, the transaction, the handler) and the
// guarded routes all read these rows; no other file names a path or an
// action.
#include <cstddef>
#include <string_view>
#include <vector>

#include "groups/frame.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

enum class Method { Get, Post };

// What a POST's body is: JSON (an object; empty is {}) decoded before the
// handler runs, or raw bytes left in c.req.body (a file). A GET takes none.
enum class Body { None, Json, Raw };

// The transaction the dispatcher runs the handler in: a read one, a write
// one (BEGIN IMMEDIATE), or none, the handler opening its own connections
// and transactions (or needing no database).
enum class RouteTx { Read, Write, Own };

// The right a row asks for: none checked for it (the handler asks for what
// it needs, as the administrator's endpoints do), membership of the path's
// group, membership with the right to change its list (both checked by the
// group action frame), or the right to restore the database. A row that
// takes a body larger than JSON_BODY_MAX has its gate checked from the
// request's head as well, before any of the body is received or any of the
// budget is leased; the restore right is asked again by its handler once the
// body is in.
enum class Gate { Open, Member, Editor, Restorer };

using DbEndpoint = Reply (*)(Ctx&, Db&);
using OwnEndpoint = Reply (*)(Ctx&);

// What answers a row: an endpoint (in the row's transaction, or on its own),
// a group action (in the frame, with or without a read stage), or one of the
// client's files (file, asset, workbook_template).
struct Handler {
  enum class Kind { File, Asset, Template, Endpoint, Own, Action, Staged };
  // Not explicit: a row names its handler function alone.
  Handler(DbEndpoint fn) : kind(Kind::Endpoint), db(fn) {}
  Handler(OwnEndpoint fn) : kind(Kind::Own), own(fn) {}
  Handler(ActionFn fn) : kind(Kind::Action), action(fn) {}
  Handler(ReadStage fn) : kind(Kind::Staged), staged(fn) {}
  Handler(Kind k, std::string_view what, std::string_view type = {}) : kind(k), target(what), ctype(type) {}

  Kind kind;
  DbEndpoint db = nullptr;
  OwnEndpoint own = nullptr;
  ActionFn action = nullptr;
  ReadStage staged = nullptr;
  std::string_view target;  // File: the file in static/; Asset: the folder; Template: the extension
  std::string_view ctype;   // File
};
inline Handler file(std::string_view name, std::string_view ctype) { return {Handler::Kind::File, name, ctype}; }
inline Handler asset(std::string_view folder) { return {Handler::Kind::Asset, folder}; }
inline Handler workbook_template(std::string_view ext) { return {Handler::Kind::Template, ext}; }

// Marks of a row, or-ed together.
enum RouteMark : unsigned {
  // Costs or reveals something: its requests, GET included, must come from
  // this server's own page or a plain navigation, sent to a name of this
  // server (access/same_origin.hpp, require_own_host).
  GUARDED = 1,
  // The administrator's clean-up (deleting a group, restoring): on a full
  // disk it gives up the room held back for it and is tried once more.
  CLEANUP = 2,
  // Public, a day, in caches (the icons).
  CACHED = 4,
};

struct Route {
  Method method;
  std::string_view pattern;  // http/route_match.hpp
  Body body;
  size_t bound;  // the largest body it takes (http/limits.hpp)
  RouteTx tx;
  Gate gate;
  Handler handler;
  unsigned marks = 0;
};

// Every row, in the order they are matched: the first match wins.
const std::vector<Route>& routes();

// The first row of that method whose pattern matches path, its captures
// replacing params; nullptr when none does.
const Route* find_route(Method method, std::string_view path, std::vector<std::string>& params);

// The largest body a POST to this request target may bring: its row's
// bound, or JSON_BODY_MAX when no row names it.
size_t body_limit(std::string_view target);

// Whether the path must be guarded: a row of either method naming it is
// GUARDED, or it lies in the administration's part of the address space.
bool guarded_route(std::string_view path);

}  // namespace lw
