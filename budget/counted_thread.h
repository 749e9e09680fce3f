// A helper thread whose memory the budgets count: its stack is kCountedThreadStackBytes (where a
// std::thread takes the stack limit's 8 MiB, which the data and address-space limits count
// whole). For the light threads that show progress beside a run's work; they must not reach
// deep into their stack.
//
// Nothing here fails: a thread that cannot start is reported by start() returning false, and
// the caller goes on without it.
#pragma once

#include <pthread.h>

#include <functional>
#include <utility>

#include "budget/figures.h"

class CountedThread {
 public:
  CountedThread() = default;
  // Joins the thread when it was started and not joined.
  ~CountedThread() { join(); }
  CountedThread(const CountedThread&) = delete;
  CountedThread& operator=(const CountedThread&) = delete;

  // Starts `work` on a thread of its own; false when no thread could be started (or one was).
  bool start(std::function<void()> work) {
    if (started_) return false;
    work_ = std::move(work);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, kCountedThreadStackBytes);
    started_ = pthread_create(&thread_, &attr, &CountedThread::run, this) == 0;
    pthread_attr_destroy(&attr);
    return started_;
  }

  bool joinable() const { return started_; }

  // Waits for the thread to end.
  void join() {
    if (!started_) return;
    pthread_join(thread_, nullptr);
    started_ = false;
  }

 private:
  static void* run(void* self) {
    static_cast<CountedThread*>(self)->work_();
    return nullptr;
  }

  std::function<void()> work_;
  pthread_t thread_{};
  bool started_ = false;
};
