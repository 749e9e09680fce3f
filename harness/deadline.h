// Waiting on a solver with a time limit and the bench's stop: ppoll() on the solver's
// descriptors, the stop descriptor, and the time left.
//
// Nothing here fails: an interrupted wait is retried with the time then left (a wait that
// cannot be made at all, ppoll without memory, returns kStop).
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <span>

using BenchClock = std::chrono::steady_clock;

struct Deadline {
  std::optional<BenchClock::time_point> at;  // none: no limit

  // The deadline `seconds` after `start`, or none without a limit.
  static Deadline after(BenchClock::time_point start, std::optional<double> seconds);
  bool passed(BenchClock::time_point now) const { return at && now >= *at; }
};

enum class Wake { kReady, kStop, kDeadline };

// Waits until one of `fds` has an event (their revents set), `stop_fd` is readable (kStop, which
// wins over the others) or the deadline passes (kDeadline). `stop_fd` -1: no stop.
Wake wait_for(std::span<pollfd> fds, const Deadline& deadline, int stop_fd);

// Seconds from `start` to `end`.
inline double seconds_between(BenchClock::time_point start, BenchClock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}
