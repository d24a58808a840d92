#include "host/app.hpp"

#include <cassert>

#include "access/admin.hpp"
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
#include "http/route_match.hpp"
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
Reply static_file(const Ctx& c, const GetRoute& r) {
  bool asset = r.kind == GetRoute::Kind::Asset;
  std::string name = asset ? std::string(r.target) + "/" + c.params.at(0) : std::string(r.target);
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
  rep.ctype = std::string(asset ? asset_type(c.params.at(0)) : r.ctype);
  if (r.cached) rep.extra.emplace_back("Cache-Control", "public, max-age=86400");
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

Reply do_get(Ctx& c) {
  for (const GetRoute& r : get_routes()) {
    c.params.clear();
    if (!match_route(r.pattern, c.path, c.params)) continue;
    return guarded([&]() -> Reply {
      switch (r.kind) {
        case GetRoute::Kind::File:
        case GetRoute::Kind::Asset: return static_file(c, r);
        case GetRoute::Kind::Template: return template_reply(r.target);
        case GetRoute::Kind::Own: return r.own(c);
        case GetRoute::Kind::Api:
          return run_endpoint(c.server.db_path, c.server.busy_give_up, TxKind::Read,
                              [&](Db& db) { return r.fn(c, db); });
      }
      return error_reply(NOT_FOUND, 404);
    });
  }
  return error_reply(NOT_FOUND, 404);
}

// A clean-up that meets a full disk is tried once more with the reserve
// given up; the reserve is then made again from the room it gave, so the
// next clean-up finds it too.
Reply run_cleanup(Ctx& c, const PostRoute& r) {
  auto once = [&]() -> Reply {
    if (r.own) return r.own(c);
    return in_transaction(c.server.db_path, c.server.busy_give_up, TxKind::Write,
                          [&](Db& db) { return committable(r.fn(c, db)); });
  };
  bool released = false;
  Reply rep = guarded([&]() -> Reply {
    try {
      return once();
    } catch (const std::exception& e) {
      if (!is_disk_full(e) || !(released = release_reserve(c.server.data_dir))) throw;
    }
    return once();
  });
  ensure_reserve(c.server.data_dir, c.server.db_path, released);
  return rep;
}

Reply run_post(Ctx& c, const PostRoute& r) {
  if (r.cleanup) return run_cleanup(c, r);
  // A route that runs its own transactions answers through the same error path.
  if (r.own) return guarded([&] { return r.own(c); });
  if (r.fn)
    return run_endpoint(c.server.db_path, c.server.busy_give_up, TxKind::Write, [&](Db& db) { return r.fn(c, db); });
  // An import reads its input before the write lock is taken.
  int64_t id = path_group_id(c);
  std::any input;
  Reply refused = guarded([&] {
    input = read_action_input(c, id, c.params.at(1), group_actions());
    return Reply{};
  });
  if (refused.status >= 400) return refused;
  return run_endpoint(c.server.db_path, c.server.busy_give_up, TxKind::Write,
                      [&](Db& db) { return group_action(c, db, id, c.params.at(1), group_actions(), input); });
}

Reply do_post_routed(Ctx& c) {
  for (const PostRoute& r : post_routes()) {
    c.params.clear();
    if (!match_route(r.pattern, c.path, c.params)) continue;
    Reply rep = run_post(c, r);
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
  return error_reply(NOT_FOUND, 404);
}

// Routes whose body is a file: group uploads and database restores.
bool raw_body(const std::string& path) {
  if (ends_with(path, "/upload")) return true;
  std::vector<std::string> params;
  for (const PostRoute& r : post_routes())
    if (match_route(r.pattern, path, params)) return r.raw_body;
  return false;
}

// The body rules: raw bytes for files, else UTF-8 JSON (empty = {}).
Reply do_post(Ctx& c) {
  const std::string& body = c.req.body;
  if (!raw_body(c.path)) {
    if (!valid_utf8(body)) return error_reply("서버 오류: 요청 본문이 UTF-8 텍스트가 아닙니다", 500);
    if (body.empty()) {
      c.body = Json(JsonObject{});
    } else {
      try {
        c.body = parse_json(body);
      } catch (const JsonSyntaxError&) {
        return error_reply("JSON 오류", 400);
      } catch (const JsonTooLarge&) {
        return error_reply("요청 본문의 JSON 값이 너무 많습니다 (최대 " + std::to_string(JSON_MAX_VALUES) + "개)", 413);
      }
      if (!c.body.is_object()) return error_reply("서버 오류: 요청 본문이 JSON 객체가 아닙니다", 500);
    }
  } else {
    c.body = Json(JsonObject{});
  }
  return do_post_routed(c);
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

}  // namespace

Reply run_endpoint(const std::string& db_path, std::chrono::milliseconds give_up, TxKind kind,
                   const std::function<Reply(Db&)>& fn) {
  return guarded([&] { return in_transaction(db_path, give_up, kind, [&](Db& db) { return committable(fn(db)); }); });
}

std::optional<Reply> refuse_before_body(const Request& head, const ServerInfo& server) {
  // Another site's page gets the cross-site refusal from dispatch, without
  // its body being received.
  if (cross_site(head.header("Origin"), head.header("Sec-Fetch-Site"), head.header("Host")))
    return error_reply(std::string(CROSS_SITE_MESSAGE), 403);
  Ctx c(head, server, current_moment(*server.env.clock));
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
  for (const PostRoute& r : post_routes()) {
    c.params.clear();
    if (!match_route(r.pattern, c.path, c.params)) continue;
    if (!r.gate) return std::nullopt;
    Reply refused = guarded([&] {
      r.gate(c);
      return Reply{};
    });
    if (refused.status >= 400) return refused;
    return std::nullopt;
  }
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
