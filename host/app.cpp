#include "host/app.hpp"

#include <SQLiteCpp/Exception.h>

#include <fstream>

#include "access/same_origin.hpp"
#include "base/ints.hpp"
#include "base/text.hpp"
#include "http/api_error.hpp"
#include "http/limits.hpp"
#include "http/path.hpp"
#include "http/reply_writer.hpp"
#include "http/route_match.hpp"
#include "groups/groups.hpp"
#include "host/platform.hpp"
#include "host/routes.hpp"
#include "lists/lists.hpp"
#include "store/db.hpp"

namespace lw {

namespace {

const std::string NOT_FOUND = "없는 주소입니다";

std::string latin1_to_utf8(std::string_view s) {
  std::string out;
  for (unsigned char c : s) append_utf8(out, c);
  return out;
}

Reply static_file(const ServerInfo& server, const GetRoute& r) {
  std::string path = server.static_dir + "/" + std::string(r.target);
  std::ifstream in(utf8_path(path), std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("파일을 찾을 수 없습니다: " + std::string(r.target));
  Reply rep;
  rep.ctype = std::string(r.ctype);
  rep.body.resize(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(rep.body.data(), static_cast<std::streamsize>(rep.body.size())))
    throw std::runtime_error("파일을 읽을 수 없습니다: " + std::string(r.target));
  if (r.cached) rep.extra.emplace_back("Cache-Control", "public, max-age=86400");
  return rep;
}

// Runs an endpoint and turns every failure into its error reply.
template <class F>
Reply guarded(F&& f) {
  try {
    return f();
  } catch (const ApiError& e) {
    return error_reply(e.message, e.status);
  } catch (const SQLite::Exception& e) {
    return error_reply(std::string("서버 오류: ") + e.what(), 500);
  } catch (const std::exception& e) {
    return error_reply(std::string("서버 오류: ") + e.what(), 500);
  } catch (...) {
    return error_reply("서버 오류: 알 수 없는 오류", 500);
  }
}

Reply do_get(Ctx& c) {
  for (const GetRoute& r : get_routes()) {
    c.params.clear();
    if (!match_route(r.pattern, c.path, c.params)) continue;
    return guarded([&]() -> Reply {
      switch (r.kind) {
        case GetRoute::Kind::File: return static_file(c.server, r);
        case GetRoute::Kind::Template: return template_reply(r.target);
        case GetRoute::Kind::Api: {
          Db db = open_db(c.server.db_path);
          return r.fn(c, db);
        }
      }
      return error_reply(NOT_FOUND, 404);
    });
  }
  return error_reply(NOT_FOUND, 404);
}

Reply do_post_routed(Ctx& c) {
  for (const PostRoute& r : post_routes()) {
    c.params.clear();
    if (!match_route(r.pattern, c.path, c.params)) continue;
    return guarded([&]() -> Reply {
      Db db = open_db(c.server.db_path);
      WriteTx tx(db);
      Reply rep = r.fn ? r.fn(c, db) : group_action(c, db, path_group_id(c), c.params.at(1), group_actions());
      tx.commit();
      return rep;
    });
  }
  return error_reply(NOT_FOUND, 404);
}

// The body rules: raw bytes for uploads, else UTF-8 JSON (empty = {}).
Reply do_post(Ctx& c, const std::string& body) {
  if (!ends_with(c.path, "/upload")) {
    if (!valid_utf8(body)) return error_reply("서버 오류: 요청 본문이 UTF-8 텍스트가 아닙니다", 500);
    if (body.empty()) {
      c.body = Json(JsonObject{});
    } else {
      try {
        c.body = parse_json(body);
      } catch (const JsonSyntaxError&) {
        return error_reply("JSON 오류", 400);
      }
      if (!c.body.is_object()) return error_reply("서버 오류: 요청 본문이 JSON 객체가 아닙니다", 500);
    }
  } else {
    c.body = Json(JsonObject{});
  }
  return do_post_routed(c);
}

}  // namespace

Served serve(Request& req, RequestReader& reader, const ServerInfo& server) {
  Served out;
  if (req.method != "GET" && req.method != "POST") {
    out.bytes = error_page(501, "Unsupported method.", req.method == "HEAD");
    out.drain = true;
    return out;
  }
  // A page of another site may not make this browser change anything: the
  // refusal comes before the visitor cookie, so it cannot replace one either.
  if (req.method == "POST" && cross_site(req.header("Origin"), req.header("Sec-Fetch-Site"), req.header("Host"))) {
    out.bytes = reply_bytes(error_reply(std::string(CROSS_SITE_MESSAGE), 403), std::string());
    out.drain = true;
    return out;
  }
  Ctx c(req, server);
  Target t = split_target(req.target);
  c.path = std::move(t.path);
  c.query = Query(t.query);
  c.uid();  // every reply to a browser without the cookie carries the new id

  Reply rep;
  if (req.method == "GET") {
    rep = do_get(c);
    out.drain = req.header("Content-Length") || req.header("Transfer-Encoding");  // never read
  } else {
    int64_t length = 0;
    if (const std::string* h = req.header("Content-Length"); h && !h->empty()) {
      std::optional<int64_t> n = parse_int_text(latin1_to_utf8(*h));
      if (!n) return out;  // not an integer: close without a reply
      length = *n;
    }
    if (length < 0) {
      rep = error_reply("요청 본문의 길이(Content-Length)가 올바르지 않습니다", 400);
      out.drain = true;
    } else if (static_cast<uint64_t>(length) > MAX_BODY) {
      rep = error_reply("요청 본문이 너무 큽니다 (최대 " + std::to_string(MAX_BODY / (1024 * 1024)) + "MB)", 413);
      out.drain = true;
    } else {
      if (!reader.read_body(static_cast<size_t>(length), req.body)) return out;  // silent client
      out.drain = req.header("Transfer-Encoding") != nullptr;  // a chunked body counts as empty
      rep = do_post(c, req.body);
    }
  }
  out.bytes = reply_bytes(rep, c.uid_new() ? c.uid() : std::string());
  return out;
}

}  // namespace lw
