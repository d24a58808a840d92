#pragma once
// What the request reader asks of the routes about a POST, from its head
// alone, before any of its body is received. The routes live above the HTTP
// layer (host/routes.hpp); they answer through this interface.
#include <cstddef>
#include <optional>

#include "http/reply.hpp"
#include "http/request.hpp"

namespace lw {

class HeadRules {
 public:
  virtual ~HeadRules() = default;
  // The largest body the route of this head takes.
  virtual size_t body_bound(const Request& head) const = 0;
  // The reply that refuses this head (a visitor without the route's right,
  // another site's page), or nullopt to let its body come in.
  virtual std::optional<Reply> refuse(const Request& head) const = 0;
};

}  // namespace lw
