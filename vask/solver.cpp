#include "vask/solver.h"

#include <sys/stat.h>
#include <tbb/info.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "bounds/bound_choice.h"
#include "bounds/bound_ladder.h"
#include "cli/stdout_error.h"
#include "cli/table_options.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "cli/usage_error.h"
#include "console/memory_stop.h"
#include "engine/board.h"
#include "engine/exit_status.h"
#include "engine/search_context.h"
#include "engine/solve.h"
#include "engine/store.h"
#include "tables/pattern_file.h"
#include "vask/batch_progress.h"
#include "vask/optimal_report.h"
#include "vask/record_lines.h"
#include "vask/slow_solve_hint.h"
#include "vask/small_run.h"
#include "vask/vask_options.h"

bool check_board(const char* where, const char* board) {
  const std::string refusal = board_refusal(board);
  if (refusal.empty()) return true;
  std::fprintf(stderr, "vask: %s%s\n", where, refusal.c_str());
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

int solve_and_report(const char* board, bool has_level, int level, bool hint,
                     BatchProgress* progress) {
  prepare_solve(board);
  std::printf("\nSolving %s", board);
  if (has_level) std::printf(" Level_%d", level);
  std::fflush(stdout);  // the line shows while a long search runs
  int16_t step;
  {
    const SlowSolveHint slow(hint, board, progress);
    step = deepening_solve();
  }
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

int solve_batch(BatchInputs* inputs, bool quiet) {
  const bool shown = progress_wanted(quiet);
  BatchProgress progress(shown, shown ? inputs->count_lines() : std::nullopt);
  progress.show();
  int status = kExitOk;
  BatchItem item;
  while (inputs->next(&item)) {
    if (item.kind != BatchItem::Kind::kRecord) {
      progress.message(item.message);
      if (item.kind == BatchItem::Kind::kBadLine) {
        status = kExitUsage;
        progress.step();
      }
      continue;
    }
    progress.before_output();
    if (solve_and_report(item.board.c_str(), item.has_tag, item.level, shown, &progress) ==
            kExitNoConnection &&
        status == kExitOk) {
      status = kExitNoConnection;
    }
    progress.after_output();
    progress.step();
    if (std::ferror(stdout)) break;  // the reports are lost: stop
  }
  progress.finish();
  if (std::ferror(stdout) || inputs->input_failed()) return kExitIoError;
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

// True when the arguments are a board (and its tag) rather than files: the first is of board
// shape, or it names no file and looks like a mistyped board, as vask has always judged it (16
// characters, nothing but board characters, or followed by a level tag alone), so that its
// refusal says what is wrong with the board.
bool names_a_board(const std::vector<std::string>& args) {
  const std::string& arg = args[0];
  if (board_shaped(arg.c_str())) return true;
  if (arg == "-") return false;
  struct stat st;
  if (stat(arg.c_str(), &st) == 0) return false;
  int level = 0;
  return arg.size() == static_cast<size_t>(kBoardChars) ||
         arg.find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos ||
         (args.size() == 2 && parse_tag(args[1].c_str(), &level));
}

// vask --build-tables: obtains the tables (building what is missing or damaged) and prints the
// path of each file. Status 0 when the split asked for is in its folder, else
// kExitOutOfMemory (the tables could not be built) or kExitIoError (they could not be kept;
// obtain_pattern_tables has said why).
int build_tables(const VaskOptions& options) {
  TableOptions choice = options.tables;
  std::string problem;
  if (!table_choice_from_environment(&choice, &problem)) {
    std::fprintf(stderr, "vask: %s\n", problem.c_str());
    return kExitUsage;
  }
  choice.use = true;
  ThreadTeam team(threads_beside_tables(tbb::info::default_concurrency(), choice));
  std::unique_ptr<const PatternTables> tables;
  team.run([&] { tables = tables_for_run(choice, "vask", team.size(), options.quiet); });
  if (tables == nullptr || tables->split != choice.split) return kExitOutOfMemory;
  TableRequest request;
  request.dir = choice.dir;
  const std::string dir = table_dir(request);
  if (!pattern_tables_kept(choice.split, dir)) return kExitIoError;
  for (const PatternTable& table : tables->tables)
    std::printf("%s/%s\n", dir.c_str(), pattern_file_name(table.group).c_str());
  return kExitOk;
}

// The bound ladder of an --optimal job that solves `solvers` boards at once, its builds on
// `threads` threads: the one bound --tables or $PUZZLES_TABLES forces, had now, before the first
// board is read, so that its build never holds up a line; else the steps of bound_ladder from
// the tables kept, got as the job climbs (on the threads of the task arena it solves in), their
// build progress shown when `build_progress` and stderr is a terminal. Null, with the line said,
// when $PUZZLES_TABLES names no bound.
std::unique_ptr<BoundLadder> ladder_for(const VaskOptions& options, int threads, int solvers,
                                        bool build_progress) {
  TableOptions tables = options.tables;
  std::string problem;
  if (!table_choice_from_environment(&tables, &problem)) {
    std::fprintf(stderr, "vask: %s\n", problem.c_str());
    return nullptr;
  }
  // As many of the threads as fit beside the strongest tables that fit, started up front.
  ThreadTeam team(threads_beside_tables(threads, tables));
  if (tables.forced) {
    std::unique_ptr<const PatternTables> had;
    team.run([&] { had = tables_for_run(tables, "vask", team.size(), options.quiet); });
    return std::make_unique<BoundLadder>(std::move(had));
  }
  TableRequest request;
  request.dir = tables.dir;
  request.threads = team.size();
  request.progress = build_progress && !options.quiet;
  request.program = "vask";
  const int cores = tbb::info::default_concurrency();
  // The first step's tables are loaded here (rebuilt, when damaged, on the threads of -j).
  std::unique_ptr<BoundLadder> ladder;
  team.run([&] {
    ladder = std::make_unique<BoundLadder>(
        bound_ladder(kept_splits(table_folder(tables)), team.size(), std::min(solvers, cores)),
        request);
  });
  return ladder;
}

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
  // Under an address-space or data limit the threads share one malloc arena, which must be
  // settled before any thread starts.
  share_arenas_under_address_limit();
  if (!(options.size == BoardSize{4, 4})) return run_small_vask(options);
  if (options.build_tables) return build_tables(options);
  const std::vector<std::string>& args = options.positional;
  const int threads = options.threads > 0 ? options.threads : tbb::info::default_concurrency();
  // --check reads files alone: an argument of board shape is refused, any other is a file.
  if (options.check && !args.empty() && board_shaped(args[0].c_str()))
    return usage_error("vask",
                       "--check reads its lines from files or standard input: "
                       "echo 'BOARD MOVES' | vask --check");
  // A build keeps to the threads of -j.
  if (options.check || args.empty() || !names_a_board(args)) {
    BatchInputs inputs(args, options.check);
    if (!options.optimal && !options.check) return solve_batch(&inputs, options.quiet);
    // The batch's own progress line leaves no room for a build's.
    const std::unique_ptr<BoundLadder> ladder = ladder_for(options, threads, threads, false);
    if (ladder == nullptr) return kExitUsage;
    return report_optimal_batch(&inputs, OptimalBatchOptions{threads, options.format, options.quiet,
                                                             ladder.get(), options.check});
  }
  if (args.size() > 2) return usage_error("vask", "too many arguments after the board");
  int level = 0;
  if (args.size() == 2 && !parse_tag(args[1].c_str(), &level)) {
    std::fprintf(stderr, "vask: bad level tag \"%s\" (Level_N or N expected)\n", args[1].c_str());
    return kExitUsage;
  }
  if (!check_board("", args[0].c_str())) return kExitUsage;
  if (options.optimal) {
    const std::unique_ptr<BoundLadder> ladder = ladder_for(options, threads, 1, true);
    if (ladder == nullptr) return kExitUsage;
    int status = kExitOk;
    ThreadTeam team(threads_beside_tables(threads, options.tables));
    team.run([&] {
      status = report_optimal_board(args[0].c_str(), args.size() == 2, level, options.format,
                                    ladder.get(), options.quiet);
    });
    // The answer came before the large tables started ahead: their build is dropped, and the
    // process ends without waiting for it (what of them was kept is whole: each file is
    // replaced whole or not at all).
    if (ladder->climbing()) std::_Exit(finish_output(status));
    return status;
  }
  return solve_and_report(args[0].c_str(), args.size() == 2, level, progress_wanted(options.quiet));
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
