// The threads of a run's parallel work, started before the work.
//
// TBB starts its worker threads only when work first needs them, and again whenever its limit
// on them is raised (a tbb::global_control that ends); one that cannot start then
// (pthread_create failing under a data or address-space limit, or at the system's limit on
// threads) ends the process from inside TBB's pool, or leaves a thread of the process waiting
// for ever. A team starts its helper threads itself, up front, while the run's memory is still
// small, and goes on with as many as started, at least the calling thread. Work run on the team
// spreads its tasks over those threads only: the team's task arena, made once they have
// started, has a slot for each of them and none for TBB's own workers, so TBB starts no thread
// for it at any time, and this_task_arena::max_concurrency() inside it is size(). What the work
// computes must not depend on the number of its threads (fewer only make it slower).
//
// Invariants: 1 <= size() <= wanted(); from their start until the team ends, the helpers wait
// inside the team's arena and take its tasks.
//
// Nothing here fails, unless marked: a helper that cannot start is done without, and
// start_error() says why.
#pragma once

#include <pthread.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "budget/figures.h"

class ThreadTeam {
 public:
  // Starts up to wanted - 1 helpers (a `wanted` below 1 counts as 1); the first that cannot
  // start ends the starting, and the team goes on with those before it. Throws std::bad_alloc
  // when TBB cannot make the team's arena (memory has run out before any work).
  explicit ThreadTeam(int wanted);
  // Lets the helpers go and waits for them to end. Work run on the team has ended by then.
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // The threads that take the team's work: the calling thread and the helpers that started.
  int size() const { return 1 + static_cast<int>(helpers_.size()); }
  // The threads asked for.
  int wanted() const { return wanted_; }
  // The errno of the helper that could not start (EAGAIN, ENOMEM, ...); 0 when all did.
  int start_error() const { return start_error_; }

  // Runs `work` on the calling thread, inside the team's arena, so that TBB's parallel
  // algorithms in it spread their tasks over the team. Returns what `work` returns and passes
  // on what it throws. Call it from the thread that made the team.
  template <typename Work>
  decltype(auto) run(Work&& work) {
    return arena_.execute(std::forward<Work>(work));
  }

 private:
  // One helper: once the arena is made, its thread waits on `group` (and takes the arena's
  // tasks meanwhile) until `hold`, a task of the group that is never run, is let go.
  struct Helper {
    ThreadTeam* team = nullptr;
    tbb::task_group group;
    tbb::task_handle hold;
    pthread_t thread{};
  };
  static void* helper_main(void* helper);
  // Lets the helpers into the arena (`open`) or away without it, and waits for those let away.
  void open_gate(bool open);

  int wanted_;
  int start_error_ = 0;
  // Made once the helpers have started, with a slot for each thread that did.
  tbb::task_arena arena_;
  std::vector<std::unique_ptr<Helper>> helpers_;
  std::mutex gate_mutex_;
  std::condition_variable gate_;
  int gate_state_ = 0;  // 0 closed, 1 open, -1 no arena: the helpers end at once
};

// The line, without the program's name, that says fewer of the team's threads started than were
// asked for ("3 of 8 threads could be started (Resource temporarily unavailable); going on with
// 3"); "" when all did.
std::string team_shortfall_line(const ThreadTeam& team);
