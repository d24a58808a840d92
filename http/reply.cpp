// A reply before it becomes bytes: the JSON replies and a file body's end.
#include "http/reply.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/fs_path.hpp"

namespace lw {

ReplyFile::~ReplyFile() {
  if (!temporary) return;
  std::error_code ec;
  std::filesystem::remove(utf8_path(path), ec);
}

Reply json_reply(const Json& value, int status) {
  Reply r;
  r.status = status;
  r.body = to_json(value);
  return r;
}

Reply ok_reply(JsonObject members) {
  JsonObject o;
  // One more than the members, for the leading "ok".
  o.reserve(members.size() + 1);
  o.emplace_back("ok", true);
  for (auto& m : members) o.push_back(std::move(m));
  return json_reply(Json(std::move(o)));
}

Reply error_reply(const std::string& message, int status) {
  return json_reply(Json(JsonObject{{"ok", false}, {"error", message}}), status);
}

}  // namespace lw
