#pragma once
// The routing tables and the group action table.
#include <string_view>
#include <vector>

#include "groups/frame.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

using DbEndpoint = Reply (*)(Ctx&, Db&);

struct GetRoute {
  enum class Kind { File, Asset, Template, Api };
  std::string_view pattern;
  Kind kind;
  std::string_view target;  // File: file name in STATIC; Asset: folder in STATIC; Template: extension
  std::string_view ctype;   // File only
  bool cached = false;      // File only: public, a day
  DbEndpoint fn = nullptr;  // Api only
};

// An endpoint that opens its own connections and transactions, for work
// that must be done before or around the write lock.
using OwnEndpoint = Reply (*)(Ctx&);

struct PostRoute {
  std::string_view pattern;
  DbEndpoint fn;  // nullptr: the group action frame (unless own is set)
  OwnEndpoint own = nullptr;
  bool raw_body = false;  // the body is a file, not JSON
};

const std::vector<GetRoute>& get_routes();
const std::vector<PostRoute>& post_routes();
const std::vector<ActionEntry>& group_actions();

}  // namespace lw
