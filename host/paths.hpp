#pragma once
// Where resources and data live. Settled once at start-up, read-only after.
#include <string>

namespace lw {

struct Paths {
  std::string base;  // BASE: resource base directory
  std::string data;  // DATA: data directory
  // Where the gzip twins of STATIC's files lie, in STATIC's own layout: the
  // build folder's for a source run; empty when they lie beside the files (an
  // install).
  std::string twins;
  std::string static_dir() const { return base + "/static"; }
  std::string twin_dir() const { return twins.empty() ? static_dir() : twins; }
  std::string db() const { return data + "/ladlewheel.db"; }
};

// Source run: BASE is the checkout (fixed at build time); DATA is LW_DATA when
// set and not empty, else BASE/data; the twins are the build folder's. A packaged build (LW_PACKAGED, the
// Windows programs) has no checkout: there the console server follows the
// packaged rules, so it finds the web client beside itself and shares the
// window program's data folder.
Paths source_paths();
// Packaged build: BASE is the executable's directory; DATA is LW_DATA when set
// and not empty, else LOCALAPPDATA (or the home directory) joined with
// "Ladlewheel".
Paths packaged_paths();

// Creates the directory and any missing parents; an existing one is fine.
// Throws std::runtime_error with a Korean reason and what to do on failure.
void make_dirs(const std::string& dir);

// Empty when the program can write its data (a new file in the data folder,
// and the database file when there is one); else the Korean warning the
// launcher shows at start. Leaves nothing behind.
std::string data_write_problem(const Paths& paths);

}  // namespace lw
