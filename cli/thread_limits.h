// Worker threads under the process's memory limits, and an orderly end when one cannot start.
//
// A worker thread takes little memory in use (tens of KB to a few hundred) but a whole stack of
// address space and data (4 MiB, counted by RLIMIT_AS and RLIMIT_DATA), and glibc gives each
// thread that allocates an arena of 64 MiB of address space. Under an address-space limit those
// reservations, not the memory in use, run out first. The functions here size the threads to
// the limits before the work (the threads themselves start up front, cli/thread_team.h), and
// turn a failure that still escapes where no caller can catch it into the out-of-memory end
// (status 3) instead of SIGABRT.
//
// Nothing here fails.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "cli/table_options.h"

// Address space and data one worker thread takes when the threads share their malloc arenas:
// its 4 MiB stack, the guard page and TBB's data for a thread in an arena (measured 4.2-4.4 MB a
// thread when idle; a thread of the layer search at depth 16 brings the least data limit up by
// 5.2-5.6 MB, on 10 and 15 threads, so that 5 MiB left runs at their figure short).
inline constexpr uint64_t kThreadReservedBytes = uint64_t{6} << 20;

// Under an address-space or a data limit, makes every thread share one malloc arena (M_ARENA_MAX
// 1), so that a thread costs its stack alone. Call before any thread starts. Returns whether it
// did.
bool share_arenas_under_address_limit();

// The most threads, at most `wanted` and at least 1, whose reservations fit beside `other_bytes`
// more of other memory within what RLIMIT_AS and RLIMIT_DATA leave (engine/memory_probe.h). The
// calling thread needs no reservation of its own.
int threads_within_limits(int wanted, uint64_t other_bytes);

// The most threads, at most `wanted` and at least 1, that fit beside the strongest pattern
// tables from those of `tables` down whose load or build fits what the process's memory and
// limits leave (tables/table_fit.h): the team that gets the tables. 1 for --tables none.
int threads_beside_tables(int wanted, const TableOptions& tables);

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
