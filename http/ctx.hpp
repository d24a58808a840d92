#pragma once
// Everything an endpoint may know about the request it serves.
#include <chrono>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/json.hpp"
#include "base/moment.hpp"
#include "http/query.hpp"
#include "http/request.hpp"

namespace lw {

// Fixed at start-up, shared read-only by all requests.
struct ServerInfo {
  std::string static_dir;                         // STATIC
  std::string twin_dir;                           // the gzip twins, in STATIC's layout
  std::string db_path;                            // DB
  std::string data_dir;                           // DATA
  int port = 0;                                   // the bound port
  std::chrono::milliseconds busy_give_up{10000};  // a locked database fails a request after this
  // A launcher's server proves itself with this to a later start on the
  // same data folder (host/instance_check.hpp); empty for any other server.
  std::string instance_token;
  // The LAN addresses (recent_lan_ips in the server).
  std::vector<std::string> (*lan_ips)() = nullptr;
  // The clock, the random source and the copier every request of the server
  // uses (base/env.hpp).
  Env env;
};

class Ctx {
 public:
  // moment is read once by the caller, before the request's work begins.
  Ctx(const Request& req, const ServerInfo& server, Moment moment);

  const Request& req;
  const ServerInfo& server;
  std::string path;                 // matched form of the target
  Query query;                      // parsed query string
  std::vector<std::string> params;  // captures of the matched route
  Json body;                        // POST: the JSON body (an object)
  Moment moment;                    // today and now, fixed for the request

  const std::string& ip() const { return req.ip; }
  // The Cookie header's text ("" when absent).
  const std::string& cookie() const;
  // The visitor id (made on first use when the cookie has none).
  const std::string& uid();
  // True when uid() made a new id in this request.
  bool uid_new() const { return uid_new_; }

 private:
  std::string uid_;
  bool uid_resolved_ = false;
  bool uid_new_ = false;
};

}  // namespace lw
