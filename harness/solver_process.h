// One run of a solver command: `/bin/sh -c COMMAND` started in a process group of its own, with
// a pipe on its standard input and another on its standard output, and its standard error
// shared with ours.
//
// Guarantees:
//   - The command line of the shell holds COMMAND alone: what the solver is asked goes through
//     the input pipe only.
//   - The child has no descriptor of ours beyond 0, 1 and 2: our own are made close-on-exec, and
//     every descriptor from 3 up is closed in the child before the shell starts, whoever opened
//     it and however.
//   - The child starts with the default action of every signal a driver may catch or ignore
//     (SIGPIPE and SIGINT among them) and nothing blocked, so a solver behaves as it would from a
//     shell.
//   - Writing to the child's input never raises SIGPIPE in this process, whatever its action
//     for it (write_input): a child that has closed its input makes the write fail with EPIPE.
//   - The group is the child's process id; end_group() ends everything in it at once. The leader
//     is reaped exactly once (reap(), or the destructor), and its group is ended before it is
//     reaped, so no process of the run outlives it and the group's id cannot have been taken by
//     another process when it is signalled.
//
// Nothing here fails unless marked; a failure to start is returned as one line of text.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// How the leader of a run ended, from wait4, with what it and the children it waited for used.
struct ProcessEnd {
  bool signalled = false;      // ended by a signal (`signal`), else exited with `status`
  int status = 0;              // the exit status, 0-255
  int signal = 0;              // the signal that ended it
  double cpu_seconds = 0;      // user and system time of the leader and its waited-for children
  uint64_t max_rss_bytes = 0;  // the largest resident set among them
};

class SolverProcess {
 public:
  SolverProcess() = default;
  // A process still running is ended with its group and reaped.
  ~SolverProcess();
  SolverProcess(const SolverProcess&) = delete;
  SolverProcess& operator=(const SolverProcess&) = delete;

  // Starts `/bin/sh -c command`. Returns "" when it runs, else a line naming what failed and
  // the system's reason ("cannot make a pipe for the solver: Too many open files", "cannot
  // start /bin/sh: Resource temporarily unavailable"); nothing is left open then. Call once.
  std::string start(const std::string& command);

  pid_t pid() const { return pid_; }
  // Our end of its standard input (blocking writes) and of its standard output (non-blocking
  // reads); -1 once closed.
  int input() const { return input_; }
  int output() const { return output_; }
  // A descriptor that polls readable once the leader has ended (and before it is reaped).
  int ended() const { return pidfd_; }

  // Writes up to `size` bytes to its standard input as write(2) does (EINTR retried), with
  // SIGPIPE held back in the calling thread for the write and a SIGPIPE the write raised taken
  // away. Returns the bytes written, or -1 with errno set (EPIPE: it has closed its input;
  // EAGAIN: a non-blocking input is full).
  ssize_t write_input(const char* data, size_t size);

  // Closes our end of its standard input, so that it reads the end of input.
  void close_input();

  // Sends SIGKILL to every process of the group. Harmless once they have ended.
  void end_group();

  // Ends what is left of the group, waits for the leader and returns how it ended. Call once
  // the leader has ended (ended() readable) or after end_group(); blocks until it has.
  ProcessEnd reap();

  bool running() const { return pid_ > 0 && !reaped_; }

 private:
  void close_all();

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
};
