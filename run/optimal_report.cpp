#include "run/optimal_report.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exit_status.h"
#include "engine/packed_board.h"
#include "optimal/ida_star.h"
#include "run/record_lines.h"
#include "run/stdout_error.h"
#include "run/thread_limits.h"

namespace {

struct Solved {
  std::string board;
  bool has_level;
  int level;
  int length = 0;
  std::string moves;
};

// Solves a board that check_board accepted; such a board always has a solution.
void solve(Solved* item) {
  const std::optional<OptimalSolution> solution = solve_optimal(pack_board(item->board.c_str()));
  item->length = solution ? solution->length : -1;
  item->moves = solution ? solution->moves : std::string();
}

struct Tally {
  long read = 0;
  long at_tag = 0;
  long closer = 0;
  long farther = 0;
};

void print_solved(const Solved& item, Tally* tally) {
  std::printf("%s", item.board.c_str());
  if (item.has_level) std::printf(" Level_%d", item.level);
  std::printf(": %d moves %s", item.length, item.moves.empty() ? "-" : item.moves.c_str());
  if (item.has_level && item.level != item.length) {
    std::printf(" (not at its tag: %d moves %s)", std::abs(item.level - item.length),
                item.level > item.length ? "closer" : "farther");
  }
  std::printf("\n");
  if (std::fflush(stdout) != 0) keep_stdout_error();
  ++tally->read;
  if (!item.has_level || item.level == item.length) {
    ++tally->at_tag;
  } else if (item.level > item.length) {
    ++tally->closer;
  } else {
    ++tally->farther;
  }
}

}  // namespace

int report_optimal_board(const char* board, bool has_level, int level) {
  Solved item{board, has_level, level, 0, {}};
  solve(&item);
  Tally tally;
  print_solved(item, &tally);
  return std::ferror(stdout) ? kExitIoError : kExitOk;
}

int report_optimal_batch(std::FILE* in, int threads) {
  int status = kExitOk;
  Tally tally;
  // Under an address-space limit the threads share one malloc arena and are as many as the
  // limit leaves room for; a thread that cannot start still ends in the out-of-memory status.
  share_arenas_under_address_limit();
  threads = threads_within_limits(threads, 0);
  stop_in_order_when_threads_fail("vask: out of memory: ", "", true);
  tbb::task_arena arena(threads);
  // Records are solved in groups of a few per thread, so the lines come out in file order
  // while the threads keep busy.
  const size_t group = threads == 1 ? 1 : static_cast<size_t>(threads) * 4;
  std::vector<Solved> pending;
  bool output_failed = false;
  auto flush_group = [&] {
    arena.execute([&] {
      tbb::parallel_for(size_t{0}, pending.size(), [&](size_t i) { solve(&pending[i]); });
    });
    for (const Solved& item : pending)
      print_solved(item, &tally);
    pending.clear();
    output_failed = std::ferror(stdout) != 0;
  };
  RecordLine line;
  while (!output_failed && read_record_line(in, &line)) {
    const char* board = nullptr;
    int level = 0;
    switch (judge_record_line(&line, &board, &level)) {
      case RecordKind::kEmpty:
        break;
      case RecordKind::kBad:
        status = kExitUsage;
        break;
      case RecordKind::kRecord:
        pending.push_back(Solved{board, true, level, 0, {}});
        if (pending.size() >= group) flush_group();
        break;
    }
  }
  if (!output_failed) flush_group();
  if (line.read_error != 0) {
    std::fprintf(stderr, "vask: cannot read standard input: %s\n", std::strerror(line.read_error));
    status = kExitIoError;
  }
  if (!output_failed && line.read_error == 0) {
    std::printf("Records: %ld read, %ld at their tag, %ld closer, %ld farther\n", tally.read,
                tally.at_tag, tally.closer, tally.farther);
  }
  return output_failed ? kExitIoError : status;
}
