#pragma once
// One framed request to its reply: the visitor cookie, the body decoding,
// routing, and each endpoint run in its transaction with its error path.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/ctx.hpp"
#include "http/read_request.hpp"
#include "store/db.hpp"

namespace lw {

struct Served {
  std::string head;  // status line and headers, or empty to close without a reply
  std::string body;
  std::shared_ptr<const ReplyFile> file;  // when set, the body instead of body
  bool drain = false;                     // the client may still be sending bytes that were not read
};

// One endpoint's work as dispatch runs it: fn in a transaction of its own on
// the database at db_path (lock waits giving up after give_up), committed when fn returns a success or a kept
// error reply (http/api_error.hpp); rolled back when it throws or returns any
// other error reply. Every failure becomes its error reply.
Reply run_endpoint(const std::string& db_path, std::chrono::milliseconds give_up, TxKind kind,
                   const std::function<Reply(Db&)>& fn);

// For a POST's head, before its body is read: the refusal of a visitor
// without the right of a route that takes a large body (the administrator
// for a restore; membership and the edit right for upload, paste and
// import), or of a request another site's page sent. nullopt lets it on.
std::optional<Reply> refuse_before_body(const Request& head, const ServerInfo& server);

// in is a Request or a Refused one (the other kinds need no dispatch).
Served dispatch(Incoming& in, const ServerInfo& server);

}  // namespace lw
