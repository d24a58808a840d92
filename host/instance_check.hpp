#pragma once
// How a later start tells the running launcher of its data folder from
// anything else that holds the lock file or the recorded port: the server
// answers a fresh challenge on a route only the PC itself may use, with a
// proof that needs the lock's token, and the proof also binds the data
// folder and the launcher's process id.
#include <chrono>
#include <optional>
#include <string>

#include "host/instance.hpp"
#include "http/ctx.hpp"
#include "http/reply.hpp"

namespace lw {

// SHA-256 over the token, the challenge, the process id and the data
// folder's key, as 64 hex digits.
std::string instance_proof(const std::string& token, const std::string& nonce, long pid, const std::string& folder_key);

// GET /api/instance?nonce=<32 hex>: {"ok": true, "proof": ...} for the
// server of a launcher (one made with an instance token), asked from this
// PC's loopback address and not through a proxy; "없는 주소입니다" (404)
// for everyone else, as if there were no such route.
Reply api_instance(Ctx& c);

// True when the server on the record's port proves it is the launcher of
// this data folder that wrote the record; waits at most `wait` for its answer.
bool confirms_instance(const RunningLauncher& record, const std::string& data_dir, std::chrono::milliseconds wait);

// The launcher of this data folder when one runs and proves itself within
// `wait` (while it is still starting, its record is waited for); nothing
// when no one holds the lock, or the holder never proved itself.
std::optional<RunningLauncher> proven_launcher(const std::string& data_dir, std::chrono::milliseconds wait);

}  // namespace lw
