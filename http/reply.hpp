#pragma once
// A reply before it becomes bytes; write_reply adds the fixed headers.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace lw {

inline constexpr const char* JSON_TYPE = "application/json; charset=utf-8";

// A body that lies in a file and is sent from there in pieces, so that a
// large one (a database copy) never sits in memory. A temporary file is
// removed when the last holder lets go of it.
struct ReplyFile {
  std::string path;
  int64_t size = 0;
  bool temporary = false;
  ReplyFile(std::string p, int64_t n, bool temp) : path(std::move(p)), size(n), temporary(temp) {}
  ~ReplyFile();
  ReplyFile(const ReplyFile&) = delete;
  ReplyFile& operator=(const ReplyFile&) = delete;
};

struct Reply {
  int status = 200;
  std::string ctype = JSON_TYPE;
  std::string body;
  std::vector<std::pair<std::string, std::string>> extra;  // further headers, in order
  // An error reply whose request still commits (kept_error_reply in
  // http/api_error.hpp); never set on any other reply.
  bool keeps_writes = false;
  // When set, the body is this file's bytes and body stays empty.
  std::shared_ptr<const ReplyFile> file;
};

// A JSON reply of the value.
Reply json_reply(const Json& value, int status = 200);
// {"ok": true} followed by the given members.
Reply ok_reply(JsonObject members = {});
// {"ok": false, "error": message}.
Reply error_reply(const std::string& message, int status = 400);

}  // namespace lw
