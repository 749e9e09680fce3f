#include "vask/solver.h"

#include <sys/stat.h>
#include <tbb/info.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "batch/board_numbers.h"
#include "bounds/bound_choice.h"
#include "bounds/bound_ladder.h"
#include "bounds/table_decision.h"
#include "budget/figures.h"
#include "budget/memory_budget.h"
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
#include "progress/batch_progress.h"
#include "progress/status_line.h"
#include "small/distance_source.h"
#include "tables/pattern_file.h"
#include "tables/pattern_source.h"
#include "vask/batch_inputs.h"
#include "vask/bench_report.h"
#include "vask/check_lines.h"
#include "vask/optimal_report.h"
#include "vask/record_lines.h"
#include "vask/slow_solve_hint.h"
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
  const bool shown = progress_wanted(quiet) && !inputs->reads_terminal();
  BatchProgress progress("vask", shown, shown ? inputs->count_lines() : std::nullopt);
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
    if (solve_and_report(item.board.c_str(), item.has_tag, item.level, progress_wanted(quiet),
                         &progress) == kExitNoConnection &&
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
  return finish_standard_output("vask", status);
}

namespace {

// True when the arguments are a board (and its tag) rather than files: the first is of board
// shape, or it names no file and looks like a mistyped board, as vask has always judged it (16
// characters, nothing but board characters, or followed by a level tag alone), so that its
// refusal says what is wrong with the board.
// True when `args` start with sixteen numbers of the numeric form, one board given as its
// numbers: *board is then that board read in `frame` and *numbers the numbers as the arguments
// give them, separated by single spaces.
bool numbers_arguments(const std::vector<std::string>& args, NumbersFrame frame, char* board,
                       std::string* numbers) {
  if (args.size() < static_cast<size_t>(kBoardChars)) return false;
  int values[kBoardChars];
  numbers->clear();
  for (int k = 0; k < kBoardChars; ++k) {
    if (!numbers_field(args[k].c_str(), &values[k])) return false;
    *numbers += (k > 0 ? " " : "") + args[k];
  }
  numbers_to_board(values, board, frame);
  return true;
}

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

// What vask takes beside the tables, in its memory budget: the libraries' start (as the plan of
// puzzles counts it, budget/figures.h), and for each thread past the first, whether it solves
// boards (the solver allocates nothing) or builds tables, a few KB touched and its whole stack
// reserved.
constexpr Footprint kVaskStart = mapped(kLibraryStartResident, kTeamStartBytes);
constexpr Footprint kVaskThread = mapped(kBuildThreadResident, kThreadReservedBytes);

// The table decision of a run of vask: for `threads` threads solving `solvers` boards at once (a
// job of boards, its ladder), or for the split given alone (`exactly`, --build-tables).
TableDecision vask_tables(const TableOptions& tables, int threads, int solvers, bool exactly,
                          const MemoryBudget& budget) {
  TableJob job;
  job.forced = tables.forced || exactly;
  job.given = exactly ? Bound(tables.split) : forced_bound(tables);
  job.kept = kept_splits(tables.dir);
  job.may_step_down = !exactly;
  job.threads = threads;
  job.may_lower_threads = true;
  job.solvers = solvers;
  job.per_thread = kVaskThread;
  job.beside = kVaskStart;
  return decide_tables(job, budget);
}

// What the run takes beside its tables with the decision's threads.
Footprint vask_beside(const TableDecision& decision) {
  return kVaskStart + kVaskThread * static_cast<uint64_t>(decision.threads - 1);
}

// The team of the whole run, of the decision's threads; says so when fewer could start.
void say_team_shortfall(const ThreadTeam& team, bool quiet) {
  if (!quiet && team.size() < team.wanted())
    std::fprintf(stderr, "vask: %s\n", team_shortfall_line(team).c_str());
}

// vask --build-tables: obtains the tables of the split asked for (7-8 by default), building
// what is missing or damaged, and prints the path of each file. Builds no other split: when the
// split's tables do not fit the memory, one line says what they need and what is allowed, and
// nothing is built. Status 0 when the split asked for is in its folder, else kExitOutOfMemory
// (the tables do not fit, or memory ran out while building them) or kExitIoError (they could not
// be kept; obtain_pattern_tables has said why).
int build_tables(const VaskOptions& options) {
  const TableOptions& choice = options.tables;
  if (!choice.problem.empty()) {
    std::fprintf(stderr, "vask: %s\n", choice.problem.c_str());
    return kExitUsage;
  }
  const char* name = split_layout(choice.split).name;
  const MemoryBudget budget = MemoryBudget::of_this_process();
  const TableDecision decision =
      vask_tables(choice, tbb::info::default_concurrency(), 1, true, budget);
  if (!decision.fits) {
    const std::optional<Shortfall> why = budget.shortfall(kVaskStart + decision.tables);
    std::fprintf(stderr, "vask: the %s pattern tables were not %s: %s them needs %s\n", name,
                 decision.build ? "built" : "loaded", decision.build ? "building" : "loading",
                 why ? shortfall_text(*why).c_str() : "more memory than there is");
    return kExitOutOfMemory;
  }
  ThreadTeam team(decision.threads);
  say_team_shortfall(team, options.quiet);
  std::unique_ptr<const PatternTables> tables;
  team.run([&] {
    TableRequest request = table_request(choice.split, choice, "vask", team.size(), options.quiet,
                                         &budget, vask_beside(decision));
    request.may_step_down = false;
    tables = obtain_pattern_tables(request);
  });
  if (tables == nullptr) {
    std::fprintf(stderr,
                 "vask: the %s pattern tables were not built: memory ran out while "
                 "building them\n",
                 name);
    return kExitOutOfMemory;
  }
  if (!pattern_tables_kept(choice.split, choice.dir)) return kExitIoError;
  for (const PatternTable& table : tables->tables)
    std::printf("%s/%s\n", choice.dir.c_str(), pattern_file_name(table.group).c_str());
  return kExitOk;
}

// The bound ladder of an --optimal job, made on the run's team (the calling task arena): the
// one bound --tables or $PUZZLES_TABLES forces, had now, before the first board is read, so that
// its build never holds up a line; else the steps of the decision from the tables kept, got as
// the job climbs, their build progress shown when `build_progress` and stderr is a terminal.
std::unique_ptr<BoundLadder> ladder_of(const VaskOptions& options, const TableDecision& decision,
                                       const MemoryBudget& budget, int threads,
                                       bool build_progress) {
  if (options.tables.forced) {
    // Tables weaker than those forced, or none, where those do not fit the memory.
    if (decision.bound != decision.wanted)
      std::fprintf(stderr, "vask: %s\n",
                   step_down_line(*decision.wanted, decision.wanted_kept, decision.bound,
                                  decision.wanted_shortfall)
                       .c_str());
    return std::make_unique<BoundLadder>(tables_of_bound(decision.bound, options.tables, "vask",
                                                         threads, options.quiet, &budget,
                                                         vask_beside(decision)));
  }
  TableRequest request =
      table_request(PatternSplit::k78, options.tables, "vask", threads,
                    options.quiet || !build_progress, &budget, vask_beside(decision));
  // The first step's tables are loaded here (rebuilt, when damaged, on the team).
  return std::make_unique<BoundLadder>(decision.ladder, request);
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// True when the arguments are one board (and its tag): the size's R * C characters, its R * C
// numbers, or an argument that names no file and holds only board characters (its refusal then
// says what is wrong with it as a board).
bool names_a_board(const std::vector<std::string>& args, BoardSize size) {
  if (board_shaped(args[0].c_str(), size)) return true;
  if (all_digits(args[0]) && static_cast<int>(args.size()) >= size.squares()) return true;
  if (args[0] == "-") return false;
  struct stat st {};
  return stat(args[0].c_str(), &st) != 0 &&
         args[0].find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos;
}

// The table of `options.size`, got on the threads of -j; null after saying why.
std::unique_ptr<const DistanceTable> table_of(const VaskOptions& options) {
  const int wanted = options.threads > 0 ? options.threads : tbb::info::default_concurrency();
  const MemoryBudget budget = MemoryBudget::of_this_process();
  ThreadTeam team(distance_run_threads(budget, options.size, wanted));
  DistanceRequest request;
  request.size = options.size;
  request.dir = options.tables.dir;
  request.progress = progress_wanted(options.quiet);
  request.program = "vask";
  request.budget = &budget;
  request.beside = distance_run_beside(team.size());
  std::string refusal;
  std::unique_ptr<const DistanceTable> table;
  team.run([&] { table = obtain_distance_table(request, &refusal); });
  if (table == nullptr) std::fprintf(stderr, "vask: %s\n", refusal.c_str());
  return table;
}

// vask --bench: the boards read whole, in the frame of --numbers; those without a tag solved
// first, on every core (-j counts the solvers of the bench, not these threads): 4x4 boards on a
// team with the table decision of a job of boards, the boards of a small size from its table of
// exact distances. The team and the tables are let go before the first run, so that no solver's
// time shares the machine with them.
int run_bench(const VaskOptions& options) {
  const bool small = !(options.size == BoardSize{4, 4});
  BatchInputs inputs(options.positional,
                     BatchReading{false, options.numbers, options.moves, options.size});
  BenchBoards boards = read_bench_boards(&inputs);
  if (needs_solving(boards) && small) {
    VaskOptions every_core = options;
    every_core.threads = 0;
    const std::unique_ptr<const DistanceTable> table = table_of(every_core);
    if (table == nullptr) return kExitOutOfMemory;
    solve_untagged(&boards, *table, options.size);
  } else if (needs_solving(boards)) {
    if (!options.tables.problem.empty()) {
      std::fprintf(stderr, "vask: %s\n", options.tables.problem.c_str());
      return kExitUsage;
    }
    stop_in_order_when_threads_fail("vask: out of memory: ", "", true);
    const MemoryBudget budget = MemoryBudget::of_this_process();
    const int cores = tbb::info::default_concurrency();
    const TableDecision decision = vask_tables(options.tables, cores, cores, false, budget);
    ThreadTeam team(decision.threads);
    say_team_shortfall(team, options.quiet);
    team.run([&] {
      const std::unique_ptr<BoundLadder> ladder =
          ladder_of(options, decision, budget, team.size(), false);
      solve_untagged(&boards, ladder.get(), options.quiet);
    });
  }
  // One solver at a time by default: solvers side by side share caches and memory bandwidth,
  // and each one's time then depends on the others.
  BenchSettings settings{options.bench_request, std::max(1, options.threads),
                         options.format,        options.numbers,
                         options.moves,         options.quiet,
                         options.size};
  return report_bench(boards, settings);
}

// vask --size RxC: the boards of a small size (small/) solved from the size's table of exact
// distances (small/distance_source.h), got once before the first board (built on first use on
// the threads of -j, with progress on a terminal, and kept when large). Everything else is
// 4x4's: the lines read (given the size), the report and summaries of --optimal and --check,
// the judge, --moves, --numbers and --format. --build-tables gets the table now and prints the
// path of its file when the size is kept. The status is that of --optimal or --check, or 3 when
// the table does not fit the memory budget or memory ran out while it was built.
int run_small_size(const VaskOptions& options) {
  const std::vector<std::string>& args = options.positional;
  const std::string size = size_name(options.size);
  const bool board_given = !args.empty() && names_a_board(args, options.size);
  if (options.bench) {
    if (board_given)
      return usage_error("vask",
                         "--bench reads its boards from files or standard input: echo BOARD | "
                         "vask --size " +
                             size + " --bench CMD");
    return run_bench(options);
  }
  if (options.check && board_given)
    return usage_error("vask",
                       "--check reads its lines from files or standard input: echo "
                       "'BOARD MOVES' | vask --size " +
                           size + " --check");
  const std::unique_ptr<const DistanceTable> table = table_of(options);
  if (table == nullptr) return kExitOutOfMemory;
  if (options.build_tables) {
    if (rank_layout(options.size).count < kKeptTableBoards) {
      std::fprintf(stderr, "vask: the %s table builds in a moment on each run; none is kept\n",
                   size.c_str());
      return kExitOk;
    }
    const std::string dir = options.tables.dir.empty() ? default_table_dir() : options.tables.dir;
    const std::string path = dir + "/" + distance_file_name(options.size);
    struct stat st {};
    if (dir.empty() || stat(path.c_str(), &st) != 0) return kExitIoError;
    std::printf("%s\n", path.c_str());
    return kExitOk;
  }
  if (!board_given) {
    // The batch runs on a team of its own, of the threads that fit beside the table now held,
    // so that TBB starts no worker of its own (one that cannot start, under a data limit, ends
    // the process from inside TBB's pool).
    ThreadTeam team(threads_beside_table(options.threads > 0 ? options.threads
                                                             : tbb::info::default_concurrency()));
    BatchInputs inputs(args,
                       BatchReading{options.check, options.numbers, options.moves, options.size});
    OptimalBatchOptions batch{team.size(), options.format, options.quiet, nullptr, options.check};
    batch.frame = options.numbers;
    batch.convention = options.moves;
    batch.table = table.get();
    batch.size = options.size;
    return team.run([&] { return report_optimal_batch(&inputs, batch); });
  }
  // The arguments read as one line of a batch: a board or its numbers, and a tag.
  RecordLine line;
  for (const std::string& arg : args)
    line.text += (line.text.empty() ? "" : " ") + arg;
  const CheckLine read = read_check_line(line, options.numbers, options.moves, options.size);
  if (read.kind == CheckLine::Kind::kUnreadable || !read.moves.empty()) {
    std::fprintf(stderr, "vask: %s\n",
                 read.kind == CheckLine::Kind::kUnreadable
                     ? read.reason.c_str()
                     : ("too many arguments after the board: " + read.moves).c_str());
    return kExitUsage;
  }
  SolvedBoard item;
  item.board = read.board;
  item.has_tag = read.has_tag;
  item.tag = read.tag;
  solve_from_table(&item, *table, options.size);
  return report_table_board(item, options.format, options.numbers, options.moves);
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
  if (!(options.size == BoardSize{4, 4})) return run_small_size(options);
  if (options.build_tables) return build_tables(options);
  const std::vector<std::string>& args = options.positional;
  const int threads = options.threads > 0 ? options.threads : tbb::info::default_concurrency();
  // Sixteen numbers are one board, given in its numeric form.
  char numbers_board[kBoardSize];
  std::string numbers;
  const bool numbers_given = numbers_arguments(args, options.numbers, numbers_board, &numbers);
  // --check reads files alone: an argument of board shape is refused, any other is a file.
  if (options.check && !args.empty() && (board_shaped(args[0].c_str()) || numbers_given))
    return usage_error("vask",
                       "--check reads its lines from files or standard input: "
                       "echo 'BOARD MOVES' | vask --check");
  if (options.bench) {
    if (!args.empty() && (board_shaped(args[0].c_str()) || numbers_given))
      return usage_error("vask",
                         "--bench reads its boards from files or standard input: "
                         "echo BOARD | vask --bench CMD");
    return run_bench(options);
  }
  const bool batch = options.check || args.empty() || (!numbers_given && !names_a_board(args));
  const BatchReading reading{options.check, options.numbers, options.moves};
  if (batch && !options.optimal && !options.check) {
    BatchInputs inputs(args, reading);
    return solve_batch(&inputs, options.quiet);
  }
  int level = 0;
  // The board's own argument (its numbers as one) and what follows it.
  std::vector<std::string> board_args = args;
  if (!batch) {
    if (numbers_given) {
      board_args.assign(args.begin() + kBoardChars - 1, args.end());
      board_args[0] = numbers_board;
    }
    if (board_args.size() > 2) return usage_error("vask", "too many arguments after the board");
    if (board_args.size() == 2 && !parse_tag(board_args[1].c_str(), &level)) {
      std::fprintf(stderr, "vask: bad level tag \"%s\" (Level_N or N expected)\n",
                   board_args[1].c_str());
      return kExitUsage;
    }
    if (numbers_given) {
      if (const std::string refusal = numbers_refusal(numbers, numbers_board, options.numbers);
          !refusal.empty()) {
        std::fprintf(stderr, "vask: %s\n", refusal.c_str());
        return kExitUsage;
      }
    } else if (!check_board("", board_args[0].c_str())) {
      return kExitUsage;
    }
    if (!options.optimal)
      return solve_and_report(board_args[0].c_str(), board_args.size() == 2, level,
                              progress_wanted(options.quiet));
  }
  // --optimal or --check: one decision of the tables and the threads, one team for the run.
  if (!options.tables.problem.empty()) {
    std::fprintf(stderr, "vask: %s\n", options.tables.problem.c_str());
    return kExitUsage;
  }
  stop_in_order_when_threads_fail("vask: out of memory: ", "", true);
  const MemoryBudget budget = MemoryBudget::of_this_process();
  const int solvers = batch ? std::min(threads, tbb::info::default_concurrency()) : 1;
  const TableDecision decision = vask_tables(options.tables, threads, solvers, false, budget);
  ThreadTeam team(decision.threads);
  say_team_shortfall(team, options.quiet);
  int status = kExitOk;
  if (batch) {
    BatchInputs inputs(args, reading);
    team.run([&] {
      // The batch's own progress line leaves no room for a build's.
      const std::unique_ptr<BoundLadder> ladder =
          ladder_of(options, decision, budget, team.size(), false);
      OptimalBatchOptions batch_options{team.size(), options.format, options.quiet, ladder.get(),
                                        options.check};
      batch_options.frame = options.numbers;
      batch_options.convention = options.moves;
      status = report_optimal_batch(&inputs, batch_options);
    });
    return status;
  }
  team.run([&] {
    const std::unique_ptr<BoundLadder> ladder =
        ladder_of(options, decision, budget, team.size(), true);
    status =
        report_optimal_board(board_args[0].c_str(), board_args.size() == 2, level, options.format,
                             options.numbers, options.moves, ladder.get(), options.quiet);
    // The answer came before a build started ahead ended: the build is cancelled and waited
    // for, and nothing of it is kept.
    ladder->finish_ahead();
  });
  return status;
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
