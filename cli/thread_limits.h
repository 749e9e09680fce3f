// Worker threads under the process's memory limits, and an orderly end when one cannot start.
//
// A worker thread takes little memory in use (tens of KB to a few hundred) but a whole stack of
// address space and data (4 MiB, counted by RLIMIT_AS and RLIMIT_DATA), and glibc gives each
// thread that allocates an arena of 64 MiB of address space. Under an address-space limit those
// reservations, not the memory in use, run out first. The threads are sized to the limits before
// the work by the run's memory budget (budget/memory_budget.h, kThreadReservedBytes of
// budget/figures.h) and start up front (cli/thread_team.h); the functions here make a thread cost
// its stack alone under a limit, and turn a failure that still escapes where no caller can catch
// it into the out-of-memory end (status 3) instead of SIGABRT.
//
// Nothing here fails.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Under an address-space or a data limit, makes every thread share one malloc arena (M_ARENA_MAX
// 1), so that a thread costs its stack alone. Call before any thread starts. Returns whether it
// did.
bool share_arenas_under_address_limit();

// True for an exception that says a thread could not be started: std::system_error with EAGAIN
// or ENOMEM (std::thread), or TBB's std::runtime_error "pthread_create has failed: ...".
bool is_thread_start_failure(const std::exception& error);

// From now on, memory running out where no caller can catch it (a thread that cannot start
// inside TBB's pool, std::bad_alloc escaping a thread) ends the process in order: the named new
// file of a replacement in progress removed (batch/replace_file.h; an unnamed one goes by
// itself), standard output flushed when `flush_stdout`, the line `before` + the reason ("a
// thread could not be started (...)" or "an allocation failed") + `after` on stderr, then
// status 3. Any other exception that reaches std::terminate goes on to the
// handler that was there before. May be called again to change the words.
void stop_in_order_when_threads_fail(const std::string& before, const std::string& after,
                                     bool flush_stdout);
