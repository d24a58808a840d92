#pragma once
// What the user reads when the data folder or the database file fails: one
// Korean sentence per kind of failure, saying what is wrong and what to do.
// The engine's and the system's own (English) texts never reach a user.
#include <exception>
#include <string>
#include <system_error>

namespace lw {

// The sentence for a failure of the database file or the data folder: read
// only, a full disk, locked or busy, damaged, not to be opened, a failed read
// or write. Empty when e is another kind of failure (the caller then reports
// it as it is).
std::string storage_problem(const std::exception& e);

// The sentence when there is one, else e's own text: for a start that failed.
std::string storage_problem_or_what(const std::exception& e);

// True when e says the disk is full (the engine's or the system's code).
bool is_disk_full(const std::exception& e);

// Why a folder could not be made (the system's error code), and what to do.
std::string folder_problem(const std::error_code& ec);

}  // namespace lw
