/*
 * Turns a time limit into a fixed moment on the steady clock and waits with ppoll until a
 * descriptor, the stop or that moment comes. Each pass of the wait works out the time left afresh,
 * so a retry after a signal never extends the limit.
 */
#include "harness/deadline.h"

#include <cerrno>
#include <ctime>
#include <vector>

Deadline Deadline::after(BenchClock::time_point start, std::optional<double> seconds) {
  Deadline deadline;
  if (seconds)
    deadline.at = start + std::chrono::duration_cast<BenchClock::duration>(
                              std::chrono::duration<double>(*seconds));
  return deadline;
}

Wake wait_for(std::span<pollfd> fds, const Deadline& deadline, int stop_fd) {
  std::vector<pollfd> all(fds.begin(), fds.end());
  // ppoll skips a negative descriptor and gives it no events, so a stop_fd of -1 never wakes the
  // wait.
  all.push_back(pollfd{stop_fd, POLLIN, 0});
  for (;;) {
    timespec left{};
    timespec* limit = nullptr;
    if (deadline.at) {
      const auto now = BenchClock::now();
      if (now >= *deadline.at) return Wake::kDeadline;
      const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline.at - now);
      left.tv_sec = static_cast<time_t>(rest.count() / 1000000000);
      left.tv_nsec = static_cast<long>(rest.count() % 1000000000);
      limit = &left;
    }
    const int ready = ppoll(all.data(), all.size(), limit, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    // ppoll fails otherwise only without memory for its table: the wait cannot go on.
    if (ready < 0) return Wake::kStop;
    if (all.back().revents != 0) return Wake::kStop;
    if (ready <= 0) {
      if (deadline.passed(BenchClock::now())) return Wake::kDeadline;
      continue;
    }
    // The caller's revents are written on this path alone.
    for (size_t k = 0; k < fds.size(); ++k)
      fds[k].revents = all[k].revents;
    return Wake::kReady;
  }
}
