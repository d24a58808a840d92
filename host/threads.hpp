#pragma once
// Starting one thread per connection cheaply. Every connection still gets a
// thread of its own; what is reused is the memory of finished threads'
// stacks. Freeing a stack on thread exit costs a TLB shoot-down across every
// CPU the process ran on, which on a many-CPU machine costs more than the
// whole request.
#include <functional>

namespace lw {

// Runs fn on a new detached-style thread (the process never waits for it).
// False when no thread could be started.
bool start_thread(std::function<void()> fn);

}  // namespace lw
