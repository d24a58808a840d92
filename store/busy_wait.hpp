#pragma once
// How a statement that meets a locked database waits. SQLite has no queue
// for its lock: every waiter looks again after a pause of its own, and the
// first to look after a commit wins. The pauses below make that lottery
// favour the oldest waiters, so no request waits behind a stream of newer
// ones, and let a writer that already holds the write lock (its commit
// waiting for readers to finish) look most often of all, since everyone
// else waits for it.
#include <chrono>

namespace lw {

constexpr auto BUSY_GIVE_UP = std::chrono::seconds(10);

// The pause before the next look, for a waiter that has waited `waited` so
// far: from a millisecond down to 200 µs, and 50 µs for a commit that
// holds the write lock.
std::chrono::microseconds busy_pause(std::chrono::steady_clock::duration waited, bool holds_write_lock);

}  // namespace lw
