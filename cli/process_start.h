// What both programs settle first, before they read their options or start a thread.
//   - Standard input, output and error are open. Each of descriptors 0, 1 and 2 that is closed
//     is opened on /dev/null, so that no file the program opens later takes its number (which
//     would put messages into a data file, or an answer into a lock file). It is opened for the
//     other direction (standard input for writing, standard output and error for reading), so
//     that using it fails with EBADF just as the closed descriptor did: a closed standard output
//     still fails the run with status 1 and its line.
//   - The stack. The main thread's stack is bounded by RLIMIT_STACK, and the threads the program
//     starts itself get that size too; both need kStackNeedBytes. A lower soft limit is raised
//     to it where the hard limit allows, and the threads' default size with it; where it does
//     not, the program says so in one line and ends with kExitOutOfMemory, instead of dying of
//     SIGSEGV at its first deep call. (Below about 16 KiB the dynamic loader itself fails,
//     before any of this runs.)
//   - Standard error, when it is a terminal, goes through the status line
//     (progress/status_line.h), so that no message is written onto a progress line.
#pragma once

#include <cstdint>

// What the programs' main threads need of stack: the most measured over their runs (one-board
// and batch solves, samples, layers, table builds, the interactive pass) was 64 KiB, the
// environment and arguments included; four times that.
inline constexpr uint64_t kStackNeedBytes = uint64_t{256} << 10;

// Does all of the above for `program` (the name its messages start with). Returns 0, or the
// exit status when the program cannot run, its line said.
int start_process(const char* program);
