#pragma once
// Bounds of the HTTP layer. A request that trips one gets a clear reply (or,
// for a silent client, the connection is closed) and reaches no endpoint.
#include <cstddef>

namespace lw {

inline constexpr size_t MAX_LINE = 65536;   // request line and each header line
inline constexpr size_t MAX_HEADERS = 100;  // this many header fields or more: 431
// The largest body each route takes, checked against Content-Length before
// any of the body is read. A JSON route's fields fit in a few kilobytes. The
// others carry a whole list: a group holds at most 3,000 places, and with
// every name, category and memo at its full length in four-byte characters
// that list is a 1.40 MB paste, a 1.39 MB CSV, a 0.95 MB workbook and a
// 1.16 MB list code (measured by the unit tests, which keep these bounds
// above them).
inline constexpr size_t JSON_BODY_MAX = 64u << 10;   // every JSON route but the two below
inline constexpr size_t CODE_BODY_MAX = 3u << 20;    // POST /api/g/<id>/import
inline constexpr size_t UPLOAD_BODY_MAX = 4u << 20;  // POST /api/g/<id>/upload and /paste
// POST /api/admin/restore: a whole database file. An office of 50 groups
// after three years of lunches holds about 36 MB (bench/backup_cost.py); the
// bound stays inside BODY_BUDGET so that a restore can be taken at all.
inline constexpr size_t RESTORE_BODY_MAX = 40u << 20;
// Bytes of the larger bodies (over JSON_BODY_MAX) that all connections
// together may hold at once; a body that does not fit is refused with 503
// before it is read. The small ones need no budget: there are at most
// MAX_CONNECTIONS of them.
inline constexpr size_t BODY_BUDGET = 48u << 20;
// Of that budget, what the large bodies from one client address may hold at
// once, so that one address sending (or holding) many cannot keep everyone
// else's uploads out for a request's whole time. A body larger than this
// (only a restore is) is still taken while its address holds no other.
inline constexpr size_t ADDRESS_BODY_SHARE = BODY_BUDGET / 4;
static_assert(ADDRESS_BODY_SHARE >= UPLOAD_BODY_MAX && ADDRESS_BODY_SHARE >= CODE_BODY_MAX);
// With one address holding a restore, others still have room for an upload.
static_assert(BODY_BUDGET - RESTORE_BODY_MAX >= UPLOAD_BODY_MAX);
inline constexpr int IDLE_SECONDS = 10;     // silence allowed between two reads
inline constexpr int HEAD_SECONDS = 10;     // the head must arrive within this of connecting
inline constexpr int REQUEST_SECONDS = 60;  // a whole request must arrive within this
inline constexpr int REPLY_SECONDS = 30;    // a whole reply must be taken within this of its start
inline constexpr int MAX_CONNECTIONS = 64;  // threads serving at once; more wait
inline constexpr int ADDRESS_SHARE = 16;    // of those, at most this many for one client address
inline constexpr int MAX_WAITING = 512;     // accepted connections waiting for a thread; more are closed
// When every thread is taken and a connection waits, the one that has been
// reading its head, or taking its reply, longest (at least this long) is cut
// to make room.
inline constexpr int HEAD_EVICT_MS = 500;

}  // namespace lw
