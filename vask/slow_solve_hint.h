// A hint for a slow bidirectional solve: once the solve of one board has run for 10 s, one line
// on standard error says that vask --optimal gives shortest solutions fast. It is said at most
// once a process, only where asked for (standard error a terminal, not --quiet), and never on
// standard output.
//
// Nothing here fails: without a thread to wait on, the hint is just not given.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class BatchProgress;

// The seconds a solve runs before the hint.
inline constexpr int kSlowSolveSeconds = 10;

class SlowSolveHint {
 public:
  // Starts the wait for `board`'s solve when `wanted` and the hint has not been given yet. The
  // hint goes through `progress` (a batch's progress line) when not null, else straight to
  // stderr; it starts with a line feed when standard output is a terminal too, whose "Solving"
  // line has none yet.
  SlowSolveHint(bool wanted, const char* board, BatchProgress* progress);
  // The solve is over: the wait ends.
  ~SlowSolveHint();
  SlowSolveHint(const SlowSolveHint&) = delete;
  SlowSolveHint& operator=(const SlowSolveHint&) = delete;

 private:
  void wait();

  std::string text_;  // made before the thread starts, which then allocates nothing
  BatchProgress* progress_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};
