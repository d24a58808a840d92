#pragma once
// The program's environment: what every server of the program runs with.
#include "base/env.hpp"

namespace lw {

// A fresh environment of the PC's local clock, the strong random source and
// a copier that runs each copy on a detached thread of its own (the process
// never waits for it: a copy cut short leaves only a partial file, which
// the next start removes).
Env system_env();

}  // namespace lw
