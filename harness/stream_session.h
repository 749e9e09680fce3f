// A long-lived solver for --stream: one process takes the boards on its standard input, one
// line a board, and gives one line back for each, in order.
//
// A board's seconds run from its line written to its answer read, so the solver's start is not
// in them (but whatever it does before reading its first line is in the first board's). The
// solver is started at the first board. At a time limit its whole group is ended and the board
// timed out; the next board starts a new solver. A solver that ends by itself before a board's
// answer has come fails that board (kFailed, with how it ended), and the session is gone from
// then on (gone()): the boards left are not run.
//
// Not thread-safe: one session per thread. Nothing here fails: a solver that cannot be started
// is a record of kind kNotStarted; memory running out throws.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "harness/board_run.h"
#include "harness/line_reader.h"
#include "harness/solver_process.h"

// What the solvers of a session used in all, from wait4 as each ended.
struct SessionUsage {
  int processes = 0;           // solvers started and reaped
  double cpu_seconds = 0;      // their user and system time
  uint64_t max_rss_bytes = 0;  // the largest resident set among them
};

class StreamSession {
 public:
  explicit StreamSession(std::string command) : command_(std::move(command)) {}
  // A solver still running is ended with its group.
  ~StreamSession();
  StreamSession(const StreamSession&) = delete;
  StreamSession& operator=(const StreamSession&) = delete;

  // The answer to `input` (a board's line, without its line feed), the solver started first
  // when none is running.
  RunRecord ask(const std::string& input, const RunLimits& limits);

  // True once the solver has ended by itself before an answer.
  bool gone() const { return gone_; }

  // Ends the session: closes the solver's input and gives it `grace` seconds (or until the
  // stop) to end by itself before its group is ended. Then usage() is complete.
  void finish(double grace, int stop_fd);

  const SessionUsage& usage() const { return usage_; }

 private:
  ProcessEnd reap();  // reaps the current solver, counting it in usage_

  std::string command_;
  std::unique_ptr<SolverProcess> process_;
  std::unique_ptr<LineReader> reader_;
  bool gone_ = false;
  SessionUsage usage_;
};
