#pragma once
// What the user reads when the data folder or the database file fails: one
// Korean sentence per kind of failure, saying what is wrong and what to do.
// The engine's and the system's own (English) texts never reach a user.
#include <exception>
#include <stdexcept>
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

// Another program opened the database file without sharing it (Windows): no
// connection can open it. open_db throws this in place of the engine's
// "unable to open"; storage_problem names the other program as the cause.
struct FileInUse : std::runtime_error {
  FileInUse();
};

// Why a copy into the folder dir failed, as the administration page shows
// it: a Korean sentence naming the folder (as the system writes paths), and
// never the engine's or the system's own text.
std::string copy_problem(const std::exception& e, const std::string& dir);

// A failure as the console prints it: the Korean sentence where there is
// one, with the engine's or the system's own text after it in parentheses
// (the console is read by whoever runs the program, the text helps them).
std::string console_problem(const std::exception& e);

// True when e says the disk is full (the engine's or the system's code).
bool is_disk_full(const std::exception& e);

// Why a folder could not be made (the system's error code), and what to do.
std::string folder_problem(const std::error_code& ec);

}  // namespace lw
