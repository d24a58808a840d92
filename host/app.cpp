#include "host/app.hpp"

#include <cassert>

#include "access/admin.hpp"
#include "access/backups.hpp"
#include "access/same_origin.hpp"
#include "base/text.hpp"
#include "groups/groups.hpp"
#include "host/read_file.hpp"
#include "host/routes.hpp"
#include "http/accept_encoding.hpp"
#include "http/api_error.hpp"
#include "http/asset_name.hpp"
#include "http/path.hpp"
#include "http/reply_writer.hpp"
#include "http/limits.hpp"
#include "lists/lists.hpp"
#include "store/backup.hpp"
#include "store/backup_auto.hpp"
#include "store/clock.hpp"
#include "store/disk_reserve.hpp"
#include "store/storage_error.hpp"
#include "store/transaction.hpp"

namespace lw {

namespace {

const std::string NOT_FOUND = "없는 주소입니다";

// Read from disk on every request, so an edited client is served at once.
// A browser that accepts gzip gets the precompressed form where the build
// made one (in the twin folder, see Paths); every other request gets the
// file's own bytes. A large file is not read here: the reply names it, and it
// is sent from disk. A missing page file is a fault of the install (500); a
// missing asset is an address that names nothing (404).
Reply static_file(const Ctx& c, const Route& r) {
  const Handler& h = r.handler;
  bool asset = h.kind == Handler::Kind::Asset;
  std::string name = asset ? std::string(h.target) + "/" + c.params.at(0) : std::string(h.target);
  Reply rep;
  std::string path = c.server.static_dir + "/" + name;
  const std::string* accept = c.req.header("Accept-Encoding");
  const std::string twin = c.server.twin_dir + "/" + name + ".gz";
  bool packed = accept && accepts_gzip(*accept) && precompressed_fresh(path, twin);
  const std::string chosen = packed ? twin : path;
  int64_t large_size = -1;
  if (!read_file_or_size(chosen, rep.body, large_size)) {
    if (asset) return error_reply(NOT_FOUND, 404);
    throw std::runtime_error("파일을 찾을 수 없습니다: " + name);
  }
  if (large_size >= 0) rep.file = std::make_shared<const ReplyFile>(chosen, large_size, false);
  rep.ctype = std::string(asset ? asset_type(c.params.at(0)) : h.ctype);
  if (r.marks & CACHED) rep.extra.emplace_back("Cache-Control", "public, max-age=86400");
  if (packed) {
    rep.extra.emplace_back("Content-Encoding", "gzip");
    rep.extra.emplace_back("Vary", "Accept-Encoding");
  }
  return rep;
}

// An error reply an endpoint returned without marking it kept: thrown out of
// the transaction so that it rolls back, then answered as it is.
struct Unkept {
  Reply reply;
};

// Runs an endpoint and turns every failure into its error reply. A failing
// data folder or database file gets the sentence that says what to do.
template <class F>
Reply guarded(F&& f) {
  try {
    return f();
  } catch (Unkept& u) {
    return std::move(u.reply);
  } catch (const ApiError& e) {
    return error_reply(e.message, e.status);
  } catch (const std::exception& e) {
    std::string problem = storage_problem(e);
    return error_reply(problem.empty() ? std::string("서버 오류: ") + e.what() : problem, 500);
  } catch (...) {
    return error_reply("서버 오류: 알 수 없는 오류", 500);
  }
}

// The reply when it may be committed: a success, or an error reply kept on
// purpose (kept_error_reply); any other error reply leaves as an Unkept.
Reply committable(Reply r) {
  if (r.status >= 400 && !r.keeps_writes) throw Unkept{std::move(r)};
  return r;
}

template <class F>
Reply in_row_transaction(const Ctx& c, RouteTx tx, F&& fn) {
  TxKind kind = tx == RouteTx::Write ? TxKind::Write : TxKind::Read;
  return in_transaction(c.server.db_path, c.server.busy_give_up, kind, [&](Db& db) { return committable(fn(db)); });
}

// A row's handler in the row's transaction, its failures thrown. A group
// action with a read stage reads its input first, before the write lock is
// taken, and hands it to the write stage.
Reply run_row(Ctx& c, const Route& r) {
  const Handler& h = r.handler;
  const bool edit = r.gate == Gate::Editor;
  switch (h.kind) {
    case Handler::Kind::File:
    case Handler::Kind::Asset: return static_file(c, r);
    case Handler::Kind::Template: return template_reply(h.target);
    case Handler::Kind::Own: return h.own(c);
    case Handler::Kind::Endpoint: return in_row_transaction(c, r.tx, [&](Db& db) { return h.db(c, db); });
    case Handler::Kind::Action: {
      const int64_t id = path_group_id(c);
      return in_row_transaction(c, r.tx, [&](Db& db) { return group_action(c, db, id, edit, h.action); });
    }
    case Handler::Kind::Staged: {
      const int64_t id = path_group_id(c);
      const WriteStage write = read_stage(c, id, edit, h.staged);
      return in_row_transaction(c, r.tx, [&](Db& db) { return group_action(c, db, id, edit, write); });
    }
  }
  return error_reply(NOT_FOUND, 404);
}

// A clean-up that meets a full disk is tried once more with the reserve
// given up; the reserve is then made again from the room it gave, so the
// next clean-up finds it too.
Reply run_cleanup(Ctx& c, const Route& r) {
  bool released = false;
  Reply rep = guarded([&]() -> Reply {
    try {
      return run_row(c, r);
    } catch (const std::exception& e) {
      if (!is_disk_full(e) || !(released = release_reserve(c.server.data_dir))) throw;
    }
    return run_row(c, r);
  });
  ensure_reserve(c.server.data_dir, c.server.db_path, released);
  return rep;
}

Reply run_route(Ctx& c, const Route& r) {
  if (r.marks & CLEANUP) return run_cleanup(c, r);
  return guarded([&] { return run_row(c, r); });
}

// The body rules of the row: raw bytes for a file, else UTF-8 JSON (empty =
// {}). An address no row names has its body read as JSON too: a broken one
// is answered as such before the address is.
std::optional<Reply> decode_body(Ctx& c, const Route* r) {
  const std::string& body = c.req.body;
  c.body = Json(JsonObject{});
  if (r && r->body == Body::Raw) return std::nullopt;
  if (!valid_utf8(body)) return error_reply("서버 오류: 요청 본문이 UTF-8 텍스트가 아닙니다", 500);
  if (body.empty()) return std::nullopt;
  try {
    c.body = parse_json(body);
  } catch (const JsonSyntaxError&) {
    return error_reply("JSON 오류", 400);
  } catch (const JsonTooLarge&) {
    return error_reply("요청 본문의 JSON 값이 너무 많습니다 (최대 " + std::to_string(JSON_MAX_VALUES) + "개)", 413);
  }
  if (!c.body.is_object()) return error_reply("서버 오류: 요청 본문이 JSON 객체가 아닙니다", 500);
  return std::nullopt;
}

Reply do_get(Ctx& c) {
  const Route* r = find_route(Method::Get, c.path, c.params);
  return r ? run_route(c, *r) : error_reply(NOT_FOUND, 404);
}

Reply do_post(Ctx& c) {
  const Route* r = find_route(Method::Post, c.path, c.params);
  if (std::optional<Reply> refused = decode_body(c, r)) return std::move(*refused);
  if (!r) return error_reply(NOT_FOUND, 404);
  Reply rep = run_route(c, *r);
  // The day's first write also starts the day's copy, off this reply.
  if (rep.status < 400) {
    try {
      copy_if_first_write_today(c.server.env, c.server.db_path, backups_dir(c.server.data_dir), c.moment);
    } catch (const std::exception&) {
      // A copy that cannot start never fails the request; the next write looks again.
    }
  }
  return rep;
}

// The refusal of a guarded route sent under a name that is not this
// server's, or a reply of status 200 when it may go on. Its own short read:
// the public address is a setting.
Reply own_host_refusal(Ctx& c) {
  return run_endpoint(c.server.db_path, c.server.busy_give_up, TxKind::Read, [&](Db& db) {
    require_own_host(c, db);
    return Reply{};
  });
}

// The gate of a row that takes a large body, from the request's head alone.
void check_head_gate(Ctx& c, const Route& r) {
  switch (r.gate) {
    case Gate::Open: return;
    case Gate::Restorer: return require_restore_right(c);
    case Gate::Member:
    case Gate::Editor: return check_group_gates(c, path_group_id(c), r.gate == Gate::Editor);
  }
}

}  // namespace

Reply run_endpoint(const std::string& db_path, std::chrono::milliseconds give_up, TxKind kind,
                   const std::function<Reply(Db&)>& fn) {
  return guarded([&] { return in_transaction(db_path, give_up, kind, [&](Db& db) { return committable(fn(db)); }); });
}

RouteHeadRules::RouteHeadRules(const ServerInfo& server, std::string ip) : server_(server), ip_(std::move(ip)) {}

size_t RouteHeadRules::body_bound(const Request& head) const { return body_limit(head.target); }

std::optional<Reply> RouteHeadRules::refuse(const Request& visitor) const {
  Request head = visitor;
  head.ip = ip_;
  // Another site's page gets the cross-site refusal from dispatch, without
  // its body being received.
  if (cross_site(head.header("Origin"), head.header("Sec-Fetch-Site"), head.header("Host")))
    return error_reply(std::string(CROSS_SITE_MESSAGE), 403);
  Ctx c(head, server_, current_moment(*server_.env.clock));
  Target t = split_target(head.target);
  c.path = std::move(t.path);
  c.query = Query(t.query);
  // A guarded route answers the refusals dispatch would give, in its order:
  // another page first, then a name that is not this server's, then rights.
  if (guarded_route(c.path)) {
    if (foreign_page(head.header("Origin"), head.header("Sec-Fetch-Site"), head.header("Host")))
      return error_reply(std::string(CROSS_SITE_MESSAGE), 403);
    Reply refused = own_host_refusal(c);
    if (refused.status >= 400) return refused;
  }
  // Only a large body is worth refusing before it arrives.
  const Route* r = find_route(Method::Post, c.path, c.params);
  if (!r || r->bound <= JSON_BODY_MAX) return std::nullopt;
  Reply refused = guarded([&] {
    check_head_gate(c, *r);
    return Reply{};
  });
  if (refused.status >= 400) return refused;
  return std::nullopt;
}

Served dispatch(Incoming& in, const ServerInfo& server) {
  assert(in.kind == Incoming::Kind::Request || in.kind == Incoming::Kind::Refused);
  Served out;
  // A page of another site may not make this browser change anything: the
  // refusal comes before the visitor cookie, so it cannot replace one either.
  // Routes that cost or reveal something refuse such pages on GET as well,
  // and pages of the same site too (another program on this PC).
  const Request& req = in.req;
  Target t = split_target(in.req.target);
  const bool guarded = guarded_route(t.path);
  const std::string *origin = req.header("Origin"), *site = req.header("Sec-Fetch-Site"), *host = req.header("Host");
  if ((req.method == "POST" && cross_site(origin, site, host)) || (guarded && foreign_page(origin, site, host))) {
    Reply refused = error_reply(std::string(CROSS_SITE_MESSAGE), 403);
    out.head = reply_head(refused, std::string());
    out.body = std::move(refused.body);
    out.drain = true;
    return out;
  }
  Ctx c(in.req, server, current_moment(*server.env.clock));
  c.path = std::move(t.path);
  c.query = Query(t.query);
  c.uid();  // every reply to a browser without the cookie carries the new id

  Reply rep;
  if (in.kind == Incoming::Kind::Refused) {
    rep = std::move(in.refusal);
  } else {
    rep = guarded ? own_host_refusal(c) : Reply{};
    if (rep.status < 400) rep = in.req.method == "GET" ? do_get(c) : do_post(c);
  }

  out.head = reply_head(rep, c.uid_new() ? c.uid() : std::string());
  out.body = std::move(rep.body);
  out.file = std::move(rep.file);
  out.drain = in.drain;
  return out;
}

}  // namespace lw
