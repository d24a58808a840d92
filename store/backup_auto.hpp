#pragma once
// The copies the server takes by itself: at start-up and on the first write
// of each day, in the background, and the record of a copy that failed.
//
// Whether today's copy exists is read from backups/ itself on every write,
// so nothing about it is kept between requests. A failed copy never fails
// the request that triggered it: it is written once to stderr and kept in
// the settings ("backup_error", "backup_error_at") for the administrator
// until a copy succeeds again.
#include <optional>
#include <string>

#include "base/env.hpp"
#include "store/clock.hpp"
#include "store/db.hpp"

namespace lw {

// A failed daily copy is tried again by a write no sooner than this.
inline constexpr int RETRY_MINUTES = 10;

// At start-up: removes what an interrupted copy left, and starts a daily copy
// in the background when the database holds any group.
void start_startup_copy(const Env& env, const std::string& db_path, const std::string& dir);

// After a request's writes committed: starts a daily copy in the background
// when dir holds none of today's and no copy failed in the last
// RETRY_MINUTES. Costs a look at the folder when today's copy is there.
void copy_if_first_write_today(const Env& env, const std::string& db_path, const std::string& dir, const Moment& now);

// Starts a daily copy through env's copier, timed by env's clock, unless a
// copy runs already: one copier runs at most one copy. False when none was
// started.
bool start_background_copy(const Env& env, const std::string& db_path, const std::string& dir);

struct CopyFailure {
  std::string at;  // timestamp text
  std::string message;
};

// Records a failed copy in db's settings (the caller commits) and writes it
// to stderr unless the same failure is recorded already. message is the
// Korean sentence people read (copy_problem in store/storage_error.hpp);
// detail, the engine's or system's own text, follows it on the console only.
void record_copy_failure(Db& db, const std::string& message, const LocalTime& at, const std::string& detail = {});
// Forgets a recorded failure after a copy succeeded.
void clear_copy_failure(Db& db);
std::optional<CopyFailure> copy_failure(Db& db);

}  // namespace lw
