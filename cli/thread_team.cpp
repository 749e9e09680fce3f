#include "cli/thread_team.h"

#include <algorithm>
#include <cstring>
#include <new>

ThreadTeam::ThreadTeam(int wanted) : wanted_(std::max(1, wanted)) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    start_error_ = ENOMEM;
  } else {
    pthread_attr_setstacksize(&attr, kHelperStackBytes);
    for (int i = 1; i < wanted_; ++i) {
      std::unique_ptr<Helper> helper(new (std::nothrow) Helper);
      if (helper == nullptr) {
        start_error_ = ENOMEM;
        break;
      }
      helper->team = this;
      // A deferred task holds the group's wait open until it is let go in the destructor.
      helper->hold = helper->group.defer([] {});
      if (const int error = pthread_create(&helper->thread, &attr, helper_main, helper.get());
          error != 0) {
        start_error_ = error;
        break;
      }
      helpers_.push_back(std::move(helper));
    }
    pthread_attr_destroy(&attr);
  }
  try {
    // Every slot reserved for threads that join from outside: the calling one and the helpers
    // that started. An arena with no slot left for TBB's workers never asks TBB to start one.
    arena_.initialize(size(), static_cast<unsigned>(size()));
  } catch (...) {
    open_gate(false);
    throw;
  }
  open_gate(true);
}

ThreadTeam::~ThreadTeam() {
  // Letting a deferred task go without running it ends its group's wait.
  for (const std::unique_ptr<Helper>& helper : helpers_)
    helper->hold = tbb::task_handle();
  for (const std::unique_ptr<Helper>& helper : helpers_)
    pthread_join(helper->thread, nullptr);
}

void ThreadTeam::open_gate(bool open) {
  {
    const std::lock_guard<std::mutex> lock(gate_mutex_);
    gate_state_ = open ? 1 : -1;
  }
  gate_.notify_all();
  if (open) return;
  for (const std::unique_ptr<Helper>& helper : helpers_)
    pthread_join(helper->thread, nullptr);
  helpers_.clear();
}

void* ThreadTeam::helper_main(void* raw) {
  Helper* helper = static_cast<Helper*>(raw);
  ThreadTeam* team = helper->team;
  {
    std::unique_lock<std::mutex> lock(team->gate_mutex_);
    team->gate_.wait(lock, [team] { return team->gate_state_ != 0; });
    if (team->gate_state_ < 0) return nullptr;
  }
  // While it waits for its group, the thread takes whatever tasks the arena holds. Nothing runs
  // in the group itself, so the wait has no exception of the work to pass on; should TBB fail to
  // take the thread in (its own memory), the thread ends and the others do the work.
  try {
    team->arena_.execute([helper] { helper->group.wait(); });
  } catch (...) {
  }
  return nullptr;
}

std::string team_shortfall_line(const ThreadTeam& team) {
  if (team.size() >= team.wanted()) return "";
  return std::to_string(team.size()) + " of " + std::to_string(team.wanted()) +
         (team.wanted() == 1 ? " thread" : " threads") + " could be started (" +
         std::strerror(team.start_error()) + "); going on with " + std::to_string(team.size());
}
