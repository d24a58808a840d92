#pragma once
// How large a body a request may bring, known from its head alone, and the
// process-wide budget that the large ones share.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lw {

// The largest body the route of this request target takes (http/limits.hpp).
size_t body_limit(std::string_view target);

// A share of BODY_BUDGET held for one request's body; given back when it is
// destroyed. An empty lease holds nothing.
class BodyLease {
 public:
  BodyLease() = default;
  // Takes n bytes of the budget for a body from the client address peer
  // (any fixed encoding of it, one value per address). The lease is empty
  // (ok() false) when they are not free, or when peer would hold more than
  // ADDRESS_BODY_SHARE with them while already holding some.
  BodyLease(size_t n, uint32_t peer);
  ~BodyLease() { release(); }
  BodyLease(BodyLease&& o) noexcept : bytes_(o.bytes_), peer_(o.peer_) { o.bytes_ = 0; }
  BodyLease& operator=(BodyLease&& o) noexcept;
  BodyLease(const BodyLease&) = delete;
  BodyLease& operator=(const BodyLease&) = delete;
  bool ok() const { return bytes_ != 0; }

 private:
  void release() noexcept;

  size_t bytes_ = 0;
  uint32_t peer_ = 0;
};

}  // namespace lw
