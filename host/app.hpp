#pragma once
// One framed request to its reply: the visitor cookie, the body decoding,
// routing, and each endpoint run in its transaction with its error path.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/ctx.hpp"
#include "http/head_rules.hpp"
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

// What the request reader asks of the route table (host/routes.hpp) about
// one connection's POST, from its head alone: the row's bound, and the
// refusal of a visitor without the gate of a row that takes a large body
// (the administrator's right for a restore; membership and the edit right
// for the imports), or of a request another site's page sent, in the order
// dispatch would give them.
class RouteHeadRules final : public HeadRules {
 public:
  // ip: the client's address, which the head does not carry.
  RouteHeadRules(const ServerInfo& server, std::string ip);
  size_t body_bound(const Request& head) const override;
  std::optional<Reply> refuse(const Request& head) const override;

 private:
  const ServerInfo& server_;
  std::string ip_;
};

// in is a Request or a Refused one (the other kinds need no dispatch).
Served dispatch(Incoming& in, const ServerInfo& server);

}  // namespace lw
