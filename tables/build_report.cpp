/*
 * Runs a thread that wakes periodically, reads the build's shared progress counters and prints one
 * line. The constructor starts it and the destructor stops it, so the object's lifetime should
 * span the build, and the BuildProgress must outlive it.
 */
#include "tables/build_report.h"

#include <unistd.h>

#include <cstdio>

#include "progress/status_line.h"

BuildReport::BuildReport(bool on, const std::string& program, const std::string& name,
                         const char* unit, uint64_t total, uint64_t later,
                         const BuildProgress& progress)
    : program_(program),
      name_(name),
      unit_(unit),
      total_(total),
      later_(later),
      progress_(progress),
      terminal_(isatty(STDERR_FILENO) != 0) {
  if (!on) return;
  thread_.start([this] { run(); });  // without a thread: no progress, the build goes on
}

BuildReport::~BuildReport() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the change cannot fall between run's test of done_ and its
    // sleep, which would delay the stop by up to a period.
    done_ = true;
  }
  wake_.notify_one();
  // Joined before erasing, so that no line is drawn afterwards.
  thread_.join();
  if (terminal_) status_line_erase();
}

void BuildReport::run() {
  const auto period = terminal_ ? std::chrono::milliseconds(500) : std::chrono::seconds(10);
  std::unique_lock<std::mutex> lock(mutex_);
  // A timeout returns false and prints a line; done_ ends the loop at once.
  while (!wake_.wait_for(lock, period, [this] { return done_; })) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const auto settled = static_cast<double>(progress_.settled.load());
    const auto total = static_cast<double>(total_);
    char left[48] = "";
    // Waits for a usable rate. With total 1000, later 500 and 250 settled in 10 s, the estimate is
    // 10 * 1250 / 250 = 50 s.
    if (seconds >= 2 && settled >= total / 100) {
      std::snprintf(left, sizeof left, ", about %.0f s left",
                    seconds * (total + static_cast<double>(later_) - settled) / settled);
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s: %s: %3.0f%% of the %s, level %d, %.0f s%s",
                  program_.c_str(), name_.c_str(), 100 * settled / total, unit_,
                  progress_.level.load(), seconds, left);
    if (terminal_) {
      status_line_draw(line);
    } else {
      std::fprintf(stderr, "%s\n", line);
      std::fflush(stderr);
    }
  }
}
