// The stop of a bench: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM or SIGHUP, or the driver's own
// request, made visible to every run as one descriptor that polls readable from then on, so
// that a run waiting for its solver wakes at once, ends the solver's group and returns. A solver
// runs in a process group of its own, which the terminal's signals do not reach: without the
// stop, a signal that ended this process would leave it running. (SIGKILL cannot be caught: a
// solver outlives a vask killed so until it writes to the pipe nobody reads, which ends it by
// SIGPIPE, or ends by itself.)
//
// While a BenchStop exists:
//   - SIGINT, SIGQUIT, SIGTERM and SIGHUP are caught, each unless the process ignores it (as
//     under nohup, or SIGINT and SIGQUIT in a background job of a shell without job control: it
//     then stays ignored);
//     signal() says which came first, for the caller to end the process by it once its solvers
//     have ended;
//   - SIGPIPE is ignored, so that standard output's failure (its reader gone) is seen as a
//     write error and the solvers can be ended before the process ends. (The writes to a
//     solver never raise SIGPIPE whatever its action: harness/solver_process.h.)
// The former actions are given back when it ends. One BenchStop at a time.
//
// Nothing here fails but the constructor: without the stop pipe it throws std::system_error.
#pragma once

class BenchStop {
 public:
  BenchStop();
  ~BenchStop();
  BenchStop(const BenchStop&) = delete;
  BenchStop& operator=(const BenchStop&) = delete;

  // Readable once a stop has been asked for, by a signal or request(). Close-on-exec.
  int fd() const;
  // Asks every run to stop. Async-signal-safe, thread-safe.
  void request();
  bool requested() const;
  // True when a signal asked for it; signal() is that signal (0 when none did).
  bool interrupted() const { return signal() != 0; }
  int signal() const;
};
