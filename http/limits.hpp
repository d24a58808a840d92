#pragma once
// Bounds of the HTTP layer. A request that trips one gets a clear reply (or,
// for a silent client, the connection is closed) and reaches no endpoint.
#include <cstddef>

namespace lw {

inline constexpr size_t MAX_LINE = 65536;            // request line and each header line
inline constexpr size_t MAX_HEADERS = 100;           // this many header fields or more: 431
inline constexpr size_t MAX_BODY = 16 * 1024 * 1024; // larger bodies are refused unread
inline constexpr int IDLE_SECONDS = 10;              // silence allowed between two reads
inline constexpr int REQUEST_SECONDS = 60;           // a whole request must arrive within this
inline constexpr int MAX_CONNECTIONS = 64;           // threads serving at once; more wait

}  // namespace lw
