#pragma once
// Bounds of the HTTP layer. A request that trips one gets a clear reply (or,
// for a silent client, the connection is closed) and reaches no endpoint.
#include <cstddef>

namespace lw {

inline constexpr size_t MAX_LINE = 65536;            // request line and each header line
inline constexpr size_t MAX_HEADERS = 100;           // this many header fields or more: 431
inline constexpr size_t MAX_BODY = 16 * 1024 * 1024; // larger bodies are refused unread
inline constexpr int IDLE_SECONDS = 10;              // silence allowed between two reads
inline constexpr int HEAD_SECONDS = 10;              // the head must arrive within this of connecting
inline constexpr int REQUEST_SECONDS = 60;           // a whole request must arrive within this
inline constexpr int REPLY_SECONDS = 30;             // a whole reply must be taken within this of its start
inline constexpr int MAX_CONNECTIONS = 64;           // threads serving at once; more wait
inline constexpr int ADDRESS_SHARE = 16;             // of those, at most this many for one client address
inline constexpr int MAX_WAITING = 512;              // accepted connections waiting for a thread; more are closed
// When every thread is taken and a connection waits, the one that has been
// reading its head, or taking its reply, longest (at least this long) is cut
// to make room.
inline constexpr int HEAD_EVICT_MS = 500;

}  // namespace lw
