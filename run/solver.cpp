#include "run/solver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "console/memory_stop.h"
#include "engine/board.h"
#include "engine/exit_status.h"
#include "engine/search_context.h"
#include "engine/solve.h"
#include "engine/store.h"
#include "run/optimal_report.h"
#include "run/record_lines.h"
#include "run/stdout_error.h"
#include "run/vask_options.h"

bool check_board(const char* where, const char* board) {
  const char* problem = board_problem(board);
  if (problem == nullptr && !board_is_solvable(board)) {
    problem = "no chain of moves connects it with the goal (the other parity)";
  }
  if (problem == nullptr) return true;
  std::fprintf(stderr, "vask: %sbad board \"%s\": %s\n", where, board, problem);
  return false;
}

void prepare_solve(const char* board) {
  reset_search(kReleaseAll);
  ctx.meeting_cell = nullptr;
  ctx.found = 0;
  ctx.puzzles_generated = 0;
  ctx.moves_considered = 0;
  ctx.forward_depth = 0;
  ctx.backward_depth = 0;
  ctx.direction = 0;
  ctx.current_g = 0;
  ctx.goal_record = StateRecord{0, 0, 0, {}};
  std::memcpy(ctx.goal_record.board, kGoalBoard, kBoardSize);
  ctx.source_record = StateRecord{0, 0, 0, {}};
  std::memcpy(ctx.source_record.board, board, kBoardSize);
  for (StateRecord& slot : ctx.child_slots) {
    slot.g = -1;
    slot.h = -1;
  }
  ctx.end_time = 0;
  ctx.start_time = std::time(nullptr);
}

int solve_and_report(const char* board, bool has_level, int level) {
  prepare_solve(board);
  std::printf("\nSolving %s", board);
  if (has_level) std::printf(" Level_%d", level);
  std::fflush(stdout);  // the line shows while a long search runs
  const int16_t step = deepening_solve();
  ctx.end_time = std::time(nullptr);
  if (step == 0) {
    std::printf("\nNo connection found");
  } else {
    std::printf("\nStep %d: connected in %d moves", step, connection_length(step));
  }
  print_statistics();
  std::printf("\n");
  return step == 0 ? kExitNoConnection : kExitOk;
}

int solve_batch(std::FILE* in) {
  int status = kExitOk;
  RecordLine line;
  while (read_record_line(in, &line)) {
    const char* board = nullptr;
    int level = 0;
    const RecordKind kind = judge_record_line(&line, &board, &level);
    if (kind == RecordKind::kBad) {
      status = kExitUsage;
    } else if (kind == RecordKind::kRecord &&
               solve_and_report(board, true, level) == kExitNoConnection && status == kExitOk) {
      status = kExitNoConnection;
    }
    if (std::ferror(stdout)) return kExitIoError;  // the reports are lost: stop
  }
  if (line.read_error != 0) {
    std::fprintf(stderr, "vask: cannot read standard input: %s\n", std::strerror(line.read_error));
    return kExitIoError;
  }
  return status;
}

int finish_output(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flush_error = errno;
  const bool clean = flushed && !std::ferror(stdout);
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  const int close_error = errno;
  if (clean && closed) return status;
  int error = !flushed ? flush_error : close_error;
  if (error == 0) error = kept_stdout_error();
  if (error != 0) {
    std::fprintf(stderr, "vask: cannot write standard output: %s\n", std::strerror(error));
  } else {
    std::fputs("vask: cannot write standard output: a write failed\n", stderr);
  }
  return kExitIoError;
}

namespace {

// The program once its options are read.
int run_with_options(const VaskOptions& options) {
  if (options.help) {
    print_usage(stdout);
    return kExitOk;
  }
  if (options.version) {
    print_version(stdout);
    return kExitOk;
  }
  const std::vector<std::string>& args = options.positional;
  if (args.empty()) {
    return options.optimal ? report_optimal_batch(stdin, options.threads) : solve_batch(stdin);
  }
  if (args.size() > 2) {
    std::fputs("vask: too many arguments\n", stderr);
    print_usage(stderr);
    return kExitUsage;
  }
  int level = 0;
  if (args.size() == 2 && !parse_level_tag(args[1].c_str(), &level)) {
    std::fprintf(stderr, "vask: bad level tag \"%s\" (Level_N expected)\n", args[1].c_str());
    return kExitUsage;
  }
  if (!check_board("", args[0].c_str())) return kExitUsage;
  if (options.optimal) return report_optimal_board(args[0].c_str(), args.size() == 2, level);
  return solve_and_report(args[0].c_str(), args.size() == 2, level);
}

}  // namespace

int run_vask(int argc, char** argv) {
  stop_mode = StopMode::kSolver;
  VaskOptions options;
  if (!parse_vask_options(argc, argv, &options)) return kExitUsage;
  int status;
  try {
    status = run_with_options(options);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("vask: out of memory\n", stderr);
    status = kExitOutOfMemory;
  }
  return finish_output(status);
}
