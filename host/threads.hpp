#pragma once
// Starting one thread per connection cheaply. Every connection still gets a
// thread of its own; what is reused is the memory of finished threads'
// stacks. Freeing a stack on thread exit costs a TLB shoot-down across every
// CPU the process ran on, which on a many-CPU machine costs more than the
// whole request.
#include <exception>
#include <functional>

namespace lw {

// Runs fn on a new detached-style thread (the process never waits for it).
// False when no thread could be started. An exception escaping fn ends only
// that thread, with one line on stderr.
bool start_thread(std::function<void()> fn);

// Process-wide allocator settings for many short request threads; called
// once at start-up, before the first request thread.
void tune_allocator();

// The one line on stderr for a failure nothing else can report: where it
// happened and the exception's own text (never request contents).
void report_failure(const char* where, const std::exception_ptr& failure) noexcept;

}  // namespace lw
