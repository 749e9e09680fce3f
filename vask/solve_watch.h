// One long optimal solve, watched: while it runs, its bound, nodes and time go to stderr twice a
// second when stderr is a terminal (the status line, progress/status_line.h), and Ctrl-C (SIGINT)
// asks it to stop instead of ending the process mid-line (unless the process ignores SIGINT, which
// it then keeps doing). After a stopped solve the caller reports and ends the process through
// end_by_interrupt, so the shell still sees the signal.
//
// Nothing here fails: without a thread for the progress line the solve just runs silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "optimal/ida_star.h"

class SolveWatch {
 public:
  // Catches SIGINT from now on; shows progress when `show` and stderr is a terminal.
  SolveWatch(bool show, const char* program);
  // Stops the progress line (clearing it) and gives SIGINT its former action back.
  ~SolveWatch();
  SolveWatch(const SolveWatch&) = delete;
  SolveWatch& operator=(const SolveWatch&) = delete;

  // The limits to solve under: cancelled by SIGINT, progress kept up to date.
  const SolveLimits& limits() const { return limits_; }
  bool interrupted() const;
  const SolveProgress& progress() const { return progress_; }

 private:
  void show_progress();

  const char* program_;
  SolveProgress progress_;
  SolveLimits limits_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Says on stderr where the stopped solve was (its bound and nodes, read from the watch before
// it ended), then ends the process by SIGINT's default action.
[[noreturn]] void end_by_interrupt(const char* program, int bound, uint64_t nodes);
