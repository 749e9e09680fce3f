/*
 * Solver threads claim board numbers from one shared counter, run the solver without holding the
 * lock, and store each board's complete runs in that board's slot. The calling thread walks the
 * slots in input order, sleeping until the next one is filled or no solver thread is left, and
 * hands the runs on. It joins the threads before it returns, because they work on a Shared that
 * lives on its stack.
 */
#include "harness/bench_driver.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "harness/board_run.h"

namespace {

// What the solver threads and the delivering thread share, under `mutex`.
struct Shared {
  Shared(const std::vector<std::string>& inputs_, const DriveSettings& settings_, BenchStop* stop_)
      : inputs(inputs_), settings(settings_), stop(stop_), done(inputs_.size()) {}

  const std::vector<std::string>& inputs;
  const DriveSettings& settings;
  BenchStop* stop;
  std::mutex mutex;
  std::condition_variable changed;
  // An empty slot means either not complete or already handed on; only drive_bench empties one.
  std::vector<std::optional<BoardRuns>> done;  // a board's runs once they are complete
  size_t next = 0;                             // the next board to start
  int working = 0;                             // solver threads not yet finished
  bool stream_gone = false;                    // a stream's solver ended before an answer
  std::vector<SessionUsage> streams;

  // The next board to run, or none when all are taken or the drive is stopping.
  std::optional<size_t> take() {
    const std::lock_guard<std::mutex> lock(mutex);
    // Numbers go out in rising order without gaps, so an empty slot that stays empty marks a board
    // the stop cut short or one never started.
    if (stop->requested() || next >= inputs.size()) return std::nullopt;
    return next++;
  }

  void put(size_t board, BoardRuns runs) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      done[board] = std::move(runs);
    }
    changed.notify_all();
  }

  void finished() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      --working;
    }
    changed.notify_all();
  }
};

void run_boards(Shared* shared) {
  const RunLimits limits{shared->settings.timeout, shared->stop->fd()};
  while (const std::optional<size_t> board = shared->take()) {
    BoardRuns runs;
    for (int k = 0; k < shared->settings.runs; ++k) {
      runs.runs.push_back(run_board(shared->settings.command, shared->inputs[*board], limits));
      if (runs.runs.back().end != RunEnd::kAnswered) break;
    }
    // The interrupted board is not stored: its slot stays empty, and delivery ends there even if
    // later boards are complete.
    if (runs.runs.back().end == RunEnd::kInterrupted) break;
    shared->put(*board, std::move(runs));
  }
}

void run_stream(Shared* shared) {
  const RunLimits limits{shared->settings.timeout, shared->stop->fd()};
  StreamSession session(shared->settings.command);
  while (const std::optional<size_t> board = shared->take()) {
    BoardRuns runs;
    bool gone;
    {
      const std::lock_guard<std::mutex> lock(shared->mutex);
      // Copied under the lock and used after it, since ask() can last as long as the board's time
      // limit and would hold up the other threads.
      gone = shared->stream_gone;
    }
    runs.runs.push_back(gone ? RunRecord{} : session.ask(shared->inputs[*board], limits));
    if (runs.runs.back().end == RunEnd::kInterrupted) break;
    if (session.gone()) {
      const std::lock_guard<std::mutex> lock(shared->mutex);
      shared->stream_gone = true;
    }
    shared->put(*board, std::move(runs));
  }
  session.finish(shared->settings.stream_grace, shared->stop->fd());
  const std::lock_guard<std::mutex> lock(shared->mutex);
  shared->streams.push_back(session.usage());
}

}  // namespace

DriveEnd drive_bench(const std::vector<std::string>& inputs, const DriveSettings& settings,
                     BenchStop* stop,
                     const std::function<bool(size_t, const BoardRuns&)>& deliver) {
  Shared shared(inputs, settings, stop);
  DriveEnd end;
  std::vector<std::thread> threads;
  // Eight solvers and three boards give three threads; an empty list still gives one, which finds
  // nothing to take.
  const int wanted = std::max(1, std::min<int>(settings.solvers, static_cast<int>(inputs.size())));
  for (int k = 0; k < wanted; ++k) {
    {
      const std::lock_guard<std::mutex> lock(shared.mutex);
      // Counted before the thread exists: counted by the thread itself, a late starter would let
      // the wait below see 0 and end the drive early.
      ++shared.working;
    }
    try {
      threads.emplace_back([&shared] {
        if (shared.settings.stream) {
          run_stream(&shared);
        } else {
          run_boards(&shared);
        }
        shared.finished();
      });
    } catch (const std::system_error& error) {
      const std::lock_guard<std::mutex> lock(shared.mutex);
      --shared.working;
      if (threads.empty())
        end.error = std::string("cannot start a thread for the solver: ") +
                    std::strerror(error.code().value());
      break;  // the bench goes on with the threads that started
    }
  }
  for (size_t board = 0; board < inputs.size() && !threads.empty(); ++board) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    // A thread stores its last board before it counts itself out, so at working == 0 every
    // complete board is already in its slot.
    shared.changed.wait(lock, [&] { return shared.done[board] || shared.working == 0; });
    if (!shared.done[board]) break;  // stopped before it
    const BoardRuns runs = std::move(*shared.done[board]);
    shared.done[board].reset();
    // Released so that a slow deliver does not keep the solver threads from storing and taking
    // boards.
    lock.unlock();
    ++end.delivered;
    if (!deliver(board, runs)) {
      // Must come before the joins: it makes take() return none and wakes the runs in progress,
      // which would otherwise work through the remaining boards first.
      stop->request();
      break;
    }
  }
  for (std::thread& thread : threads)
    thread.join();
  // True for a signal only; a stop requested because deliver returned false does not count.
  end.interrupted = stop->interrupted();
  end.streams = std::move(shared.streams);
  return end;
}
