#pragma once
// Running one request's database work: a connection of its own, one
// transaction around everything the work reads and writes, committed once at
// the end.
#include <string>
#include <utility>

#include "store/db.hpp"

namespace lw {

// Opens a connection to path (whose lock waits give up after give_up),
// begins a transaction of the given kind, runs fn(db) and commits what it
// returns. When fn throws, nothing is committed (a write transaction's
// changes are rolled back) and the exception passes on.
// Returning is thus the one way to commit: the endpoints' error replies are
// thrown, and the one refusal that must keep its writes (a counted PIN miss)
// is returned, marked as such (kept_error_reply in http/api_error.hpp).
template <class F>
auto in_transaction(const std::string& path, std::chrono::milliseconds give_up, TxKind kind, F&& fn) {
  Db db = open_db(path, give_up);
  Tx tx(db, kind);
  auto result = std::forward<F>(fn)(db);
  tx.commit();
  return result;
}

}  // namespace lw
