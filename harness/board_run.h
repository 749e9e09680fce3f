// One board, one run, a process of its own: the board's line goes to the solver's standard
// input, followed by the end of input, and its answer is the first line of its standard output
// that holds more than blanks. The run ends when the solver's shell has ended, at the time limit
// or at the bench's stop, and in every case the solver's whole process group is ended and its
// shell reaped before the run returns: nothing of it keeps running into the next board.
//
// The wall seconds run from just before the shell is started to the moment its end is seen, so
// they include starting /bin/sh and the solver (a millisecond or two); CPU seconds and the peak
// resident memory are those wait4 reports for the shell and the processes it waited for.
//
// A run record holds no resources. Nothing here fails: a solver that cannot be started is a
// record of kind kNotStarted; memory running out throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "harness/solver_process.h"

// The longest answer line kept: 1 MiB, some hundred thousand moves. A longer line is kept cut
// there and marked too long.
inline constexpr size_t kMaxAnswerBytes = size_t{1} << 20;

enum class RunEnd {
  kAnswered,     // per board: the solver exited with status 0; in a stream: its line came
  kFailed,       // per board: a non-zero status or a signal; in a stream: it ended before the line
  kTimedOut,     // its group was ended at the time limit
  kInterrupted,  // its group was ended by the bench's stop
  kNotStarted,   // the solver could not be started (`error` says why)
  kNotRun,       // in a stream: the solver had ended before this board
};

struct RunRecord {
  RunEnd end = RunEnd::kNotRun;
  // kAnswered: per board, the first line of the output that holds more than blanks ("" when
  // none did); in a stream, the board's line as it came.
  std::string answer;
  bool answer_too_long = false;  // the line was longer than kMaxAnswerBytes
  bool any_output = false;       // per board: the solver wrote anything on standard output
  // Per board: how the process ended and what it used (has_usage); kFailed in a stream: how it
  // ended.
  ProcessEnd process;
  bool has_usage = false;
  double seconds = 0;  // wall seconds: per board from its start to its end; in a stream from
                       // the board's line written to its answer read
  std::string error;   // kNotStarted: one line naming what failed and why
};

struct RunLimits {
  std::optional<double> timeout;  // seconds, none for no limit
  int stop_fd = -1;               // harness/bench_stop.h; -1 for none
};

// Runs `command` through /bin/sh -c on `input` (the board's line, without its line feed).
RunRecord run_board(const std::string& command, const std::string& input, const RunLimits& limits);
