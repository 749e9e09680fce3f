#include "vask/slow_solve_hint.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "progress/batch_progress.h"

namespace {

std::atomic<bool> hint_given{false};

}  // namespace

SlowSolveHint::SlowSolveHint(bool wanted, const char* board, BatchProgress* progress)
    : progress_(progress) {
  if (!wanted || hint_given.load()) return;
  text_ = std::string(isatty(STDOUT_FILENO) == 1 ? "\n" : "") +
          "vask: " + std::to_string(kSlowSolveSeconds) + " s on " + board +
          " so far; vask --optimal gives shortest solutions fast\n";
  try {
    thread_ = std::thread([this] { wait(); });
  } catch (const std::system_error&) {  // no thread: no hint
  }
}

SlowSolveHint::~SlowSolveHint() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SlowSolveHint::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wake_.wait_for(lock, std::chrono::seconds(kSlowSolveSeconds), [this] { return done_; }))
    return;
  if (hint_given.exchange(true)) return;
  if (progress_ != nullptr) {
    progress_->message(text_);
  } else {
    std::fputs(text_.c_str(), stderr);
    std::fflush(stderr);
  }
}
