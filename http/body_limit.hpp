#pragma once
// The process-wide budget that the large bodies share (http/limits.hpp);
// each route's own bound is a column of the route table.
#include <cstddef>
#include <cstdint>

namespace lw {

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
