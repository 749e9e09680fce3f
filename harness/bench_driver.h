// The bench's driver: runs a solver command over a list of boards, `solvers` at a time, each
// board `runs` times in a process of its own (harness/board_run.h) or each once through
// long-lived solvers (harness/stream_session.h, one per solver thread), and hands each board's
// runs to its caller in the boards' order, whatever order they finish in.
//
// Guarantees:
//   - deliver(k, runs) is called on the calling thread for k = 0, 1, 2, ... in turn, never for
//     a board whose runs were cut short by the stop; the drive ends when every board has been
//     delivered, when deliver returns false, or at the stop (Ctrl-C: BenchStop), and in each
//     case only once every solver it started has ended and been reaped.
//   - Per board, the runs of a board end at the first that did not answer (a time-out, a
//     failure): its faults are not repeated. Each run starts a fresh solver.
//   - In a stream, once a solver has ended by itself before an answer, the boards not yet
//     started get a record of kind kNotRun (harness/board_run.h), with every solver thread.
//
// Not reentrant: one drive at a time (the stop is the process's). Nothing here fails: when no
// solver thread can be started, DriveEnd::error says so and nothing was run; memory running
// out throws.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/bench_stop.h"
#include "harness/board_run.h"
#include "harness/stream_session.h"

struct DriveSettings {
  std::string command;            // run through /bin/sh -c
  bool stream = false;            // long-lived solvers instead of a process per board
  std::optional<double> timeout;  // seconds a board may take; none for no limit
  int solvers = 1;                // solvers running at once, at least 1
  int runs = 1;                   // runs of each board, per board mode, at least 1
  double stream_grace = 5;        // seconds a stream's solver gets to end after its last board
};

// A board's runs, in the order they were made.
struct BoardRuns {
  std::vector<RunRecord> runs;
};

struct DriveEnd {
  size_t delivered = 0;               // boards handed to deliver
  bool interrupted = false;           // Ctrl-C stopped the drive
  std::vector<SessionUsage> streams;  // --stream: what each solver thread's solvers used
  std::string error;                  // no solver thread could be started: why
};

// Runs `inputs` (the boards' lines for the solver, without line feeds) as `settings` say,
// stopping at `stop`.
DriveEnd drive_bench(const std::vector<std::string>& inputs, const DriveSettings& settings,
                     BenchStop* stop, const std::function<bool(size_t, const BoardRuns&)>& deliver);
