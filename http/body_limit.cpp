#include "http/body_limit.hpp"

#include <atomic>
#include <string>
#include <vector>

#include "http/limits.hpp"
#include "http/path.hpp"
#include "http/route_match.hpp"

namespace lw {

namespace {

std::atomic<size_t> budget_used{0};

}  // namespace

size_t body_limit(std::string_view target) {
  std::vector<std::string> params;
  const std::string path = split_target(target).path;
  if (path == "/api/admin/restore") return RESTORE_BODY_MAX;
  if (!match_route("/api/g/<id>/<action>", path, params)) return JSON_BODY_MAX;
  const std::string& action = params.at(1);
  if (action == "upload" || action == "paste") return UPLOAD_BODY_MAX;
  if (action == "import") return CODE_BODY_MAX;
  return JSON_BODY_MAX;
}

BodyLease::BodyLease(size_t n) {
  size_t used = budget_used.load();
  do {
    if (n == 0 || n > BODY_BUDGET - used) return;
  } while (!budget_used.compare_exchange_weak(used, used + n));
  bytes_ = n;
}

BodyLease::~BodyLease() {
  if (bytes_) budget_used -= bytes_;
}

BodyLease& BodyLease::operator=(BodyLease&& o) noexcept {
  if (this != &o) {
    if (bytes_) budget_used -= bytes_;
    bytes_ = o.bytes_;
    o.bytes_ = 0;
  }
  return *this;
}

}  // namespace lw
