#pragma once
// A reply before it becomes bytes; write_reply adds the fixed headers.
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace lw {

inline constexpr const char* JSON_TYPE = "application/json; charset=utf-8";

struct Reply {
  int status = 200;
  std::string ctype = JSON_TYPE;
  std::string body;
  std::vector<std::pair<std::string, std::string>> extra;  // further headers, in order
  // An error reply whose request still commits (kept_error_reply in
  // http/api_error.hpp); never set on any other reply.
  bool keeps_writes = false;
};

// A JSON reply of the value.
Reply json_reply(const Json& value, int status = 200);
// {"ok": true} followed by the given members.
Reply ok_reply(JsonObject members = {});
// {"ok": false, "error": message}.
Reply error_reply(const std::string& message, int status = 400);

}  // namespace lw
