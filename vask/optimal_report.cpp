#include "vask/optimal_report.h"

#include <tbb/parallel_pipeline.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "batch/board_numbers.h"
#include "bounds/bound_ladder.h"
#include "cli/stdout_error.h"
#include "engine/exit_status.h"
#include "engine/packed_board.h"
#include "judge/reading_hint.h"
#include "judge/solution_verdict.h"
#include "optimal/ida_star.h"
#include "progress/batch_progress.h"
#include "progress/status_line.h"
#include "small/shortest_path.h"
#include "tables/heuristic.h"
#include "vask/solution_check.h"
#include "vask/solve_watch.h"

namespace {

// Puts `solution` (std::nullopt: none found) into *item, found in `seconds` of solving on the
// bound of `tables` (null: the plain bound), whose lower bound of the board the item shows.
void record(SolvedBoard* item, const std::optional<OptimalSolution>& solution, double seconds,
            const PatternTables* tables) {
  const PackedBoard board = pack_board(item->board.c_str());
  item->length = solution ? solution->length : -1;
  item->moves = solution ? solution->moves : std::string();
  item->nodes = solution ? solution->nodes : 0;
  item->seconds = seconds;
  item->manhattan = manhattan_distance(board);
  item->bound = solver_bound(board, tables);
}

// Builds what every solve reads on first use, so that no board's time counts it (with many
// threads, every solve of the first round would wait for it).
void ready_solver() {
  heuristic_tables();
}

// Solves a board that check_board accepted on the ladder; such a board always has a solution.
// Its time is that of its own attempts, the climbs between them left out.
void solve(SolvedBoard* item, BoundLadder* ladder) {
  BoundLadder::Solved how;
  const std::optional<OptimalSolution> solution =
      ladder->solve(pack_board(item->board.c_str()), {}, &how);
  record(item, solution, how.seconds, ladder->tables_of(how.step));
}

struct Tally {
  long read = 0;
  long at_tag = 0;
  long closer = 0;
  long farther = 0;
  long untagged = 0;
};

const char* moves_word(int count) {
  return count == 1 ? "move" : "moves";
}

// How --optimal writes its lines: the format, the frame of the numbers format and the moves'
// convention.
struct Written {
  OutputFormat format = OutputFormat::kRecords;
  NumbersFrame frame = NumbersFrame::kBlankFirst;
  MoveConvention convention = MoveConvention::kBlank;
  BoardSize size{4, 4};  // the boards', for the replays of --check
};

void print_solved(const SolvedBoard& solved, const Written& written, Tally* tally) {
  SolvedBoard item = solved;
  item.moves = write_moves(solved.moves, written.convention);
  if (written.format != OutputFormat::kRecords) {
    std::fputs(optimal_line(item, written.format, written.frame).c_str(), stdout);
  } else {
    std::printf("%s", item.board.c_str());
    if (item.has_tag) std::printf(" Level_%d", item.tag);
    std::printf(": %d %s %s", item.length, moves_word(item.length),
                item.moves.empty() ? "-" : item.moves.c_str());
    if (item.has_tag && item.tag != item.length) {
      const int off = std::abs(item.tag - item.length);
      std::printf(" (not at its tag: %d %s %s)", off, moves_word(off),
                  item.tag > item.length ? "closer" : "farther");
    }
    std::printf("\n");
  }
  if (std::fflush(stdout) != 0) keep_stdout_error();
  ++tally->read;
  if (!item.has_tag) {
    ++tally->untagged;
  } else if (item.tag == item.length) {
    ++tally->at_tag;
  } else if (item.tag > item.length) {
    ++tally->closer;
  } else {
    ++tally->farther;
  }
}

// The summary of --optimal; untagged records are counted only when there are any, so that a
// batch of tagged records keeps the line it always had.
std::string records_summary(const Tally& tally) {
  char summary[200];
  std::snprintf(summary, sizeof summary,
                "Records: %ld read, %ld at their tag, %ld closer, %ld farther", tally.read,
                tally.at_tag, tally.closer, tally.farther);
  std::string line = summary;
  if (tally.untagged > 0) line += ", " + std::to_string(tally.untagged) + " untagged";
  return line + "\n";
}

// Judges the moves of a batch line against the shortest solution found in `solved` (a replay
// in the order of the lines: done where they are written) and prints the verdict; a line whose
// board could not be read (`solved` null) gets its verdict too.
void print_checked(const BatchItem& item, const SolvedBoard* solved, const Written& written,
                   VerdictTally* tally, ReadingHint* hint) {
  if (solved == nullptr) {
    std::fputs(check_line(item, nullptr, written.format).c_str(), stdout);
    count_unreadable_line(tally);
  } else {
    const SolutionFacts facts = solution_facts(item, solved->length, written.size);
    std::fputs(check_line(item, &facts, written.format).c_str(), stdout);
    count_verdict(verdict_of(facts), tally);
    if (right_when_turned(item, facts, written.size)) {
      ++hint->turned;
      if (item.numbers_form && written.frame == NumbersFrame::kBlankFirst) ++hint->turned_numbers;
    }
  }
  if (std::fflush(stdout) != 0) keep_stdout_error();
}

// A line of the batch on its way through the pipeline.
struct Token {
  BatchItem item;
  SolvedBoard solved;
};

}  // namespace

void solve_from_table(SolvedBoard* item, const DistanceTable& table, BoardSize size) {
  const auto start = std::chrono::steady_clock::now();
  SmallBoard board;
  read_board(item->board, size, &board);  // checked when it was read
  item->moves = shortest_moves(table, board);
  item->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  item->length = static_cast<int>(item->moves.size());
  item->nodes = 0;
  item->manhattan = manhattan_distance(board);
  item->bound = item->length;
}

int report_table_board(const SolvedBoard& item, OutputFormat format, NumbersFrame frame,
                       MoveConvention convention) {
  Tally tally;
  print_solved(item, Written{format, frame, convention}, &tally);
  return std::ferror(stdout) ? kExitIoError : kExitOk;
}

int report_optimal_board(const char* board, bool has_level, int level, OutputFormat format,
                         NumbersFrame frame, MoveConvention convention, BoundLadder* ladder,
                         bool quiet) {
  SolvedBoard item;
  item.board = board;
  item.has_tag = has_level;
  item.tag = level;
  ready_solver();
  uint64_t spent = 0;         // nodes of the attempts so far
  double solving = 0;         // their seconds, the climbs between them left out
  size_t ahead = ~size_t{0};  // the step whose climb was started ahead
  for (;;) {
    // On the step below a last climb worth starting ahead, a quarter of the budget first.
    const size_t step = ladder->step();
    const bool early = step != ahead && ladder->worth_climbing_ahead(step);
    const uint64_t cap = early ? std::max<uint64_t>(1, ladder->solve_budget(step) / 4) : 0;
    BoundLadder::Attempt attempt;
    bool interrupted = false;
    int bound = 0;
    uint64_t nodes = 0;
    {
      SolveWatch watch(!quiet, "vask");
      attempt = ladder->attempt(pack_board(board), watch.limits(), cap);
      interrupted = watch.interrupted();
      bound = watch.progress().bound.load();
      nodes = watch.progress().nodes.load();
    }
    if (interrupted) end_by_interrupt("vask", bound, nodes);
    spent += attempt.nodes;
    solving += attempt.seconds;
    if (attempt.solution) {
      attempt.solution->nodes = spent;
      record(&item, attempt.solution, solving, ladder->tables_of(attempt.step));
      break;
    }
    if (early && ladder->climb_ahead(attempt.step)) {
      ahead = attempt.step;
      continue;
    }
    // The next step's tables are got with the watch gone, so that Ctrl-C ends a build at once.
    ladder->climb(attempt.step);
  }
  Tally tally;
  {
    // A build started ahead may still show its progress.
    const StatusLineHold hold(isatty(STDOUT_FILENO) == 1);
    print_solved(item, Written{format, frame, convention}, &tally);
  }
  return std::ferror(stdout) ? kExitIoError : kExitOk;
}

int report_optimal_batch(BatchInputs* inputs, const OptimalBatchOptions& options) {
  const bool shown = progress_wanted(options.quiet) && !inputs->reads_terminal();
  BatchProgress progress("vask", shown, shown ? inputs->count_lines() : std::nullopt);
  progress.show();
  bool bad_line = false;
  Tally tally;
  VerdictTally checked;
  ReadingHint hint;
  const Written written{options.format, options.frame, options.convention, options.size};
  std::atomic<bool> output_failed{false};
  ready_solver();
  // Enough lines in flight to keep every thread busy while a slow record holds back the
  // lines after it.
  const size_t in_flight = static_cast<size_t>(std::max(1, options.threads)) * 4;
  {
    tbb::parallel_pipeline(
        in_flight,
        tbb::make_filter<void, Token*>(tbb::filter_mode::serial_in_order,
                                       [&](tbb::flow_control& control) -> Token* {
                                         auto token = std::make_unique<Token>();
                                         if (output_failed || !inputs->next(&token->item)) {
                                           control.stop();
                                           return nullptr;
                                         }
                                         return token.release();
                                       }) &
            tbb::make_filter<Token*, Token*>(tbb::filter_mode::parallel,
                                             [&options](Token* token) {
                                               if (token->item.kind == BatchItem::Kind::kRecord) {
                                                 token->solved.board = token->item.board;
                                                 token->solved.has_tag = token->item.has_tag;
                                                 token->solved.tag = token->item.level;
                                                 if (options.table != nullptr) {
                                                   solve_from_table(&token->solved, *options.table,
                                                                    options.size);
                                                 } else {
                                                   solve(&token->solved, options.ladder);
                                                 }
                                               }
                                               return token;
                                             }) &
            tbb::make_filter<Token*, void>(tbb::filter_mode::serial_in_order, [&](Token* raw) {
              const std::unique_ptr<Token> token(raw);
              const BatchItem& item = token->item;
              if (item.kind == BatchItem::Kind::kInputError ||
                  (item.kind == BatchItem::Kind::kBadLine && !options.check)) {
                progress.message(item.message);
                if (item.kind == BatchItem::Kind::kBadLine) {
                  bad_line = true;
                  progress.step();
                }
                return;
              }
              if (output_failed) return;
              progress.before_output();
              if (options.check) {
                print_checked(item,
                              item.kind == BatchItem::Kind::kRecord ? &token->solved : nullptr,
                              written, &checked, &hint);
              } else {
                print_solved(token->solved, written, &tally);
              }
              progress.after_output();
              progress.step();
              if (std::ferror(stdout)) output_failed = true;
            }));
  }
  progress.finish();
  // An input that could not be read leaves the records of those that were read to count.
  if (!output_failed && (!inputs->input_failed() || inputs->any_input_read())) {
    const std::string summary = options.check ? solutions_summary(checked) : records_summary(tally);
    if (options.format == OutputFormat::kRecords) {
      std::fputs(summary.c_str(), stdout);
    } else if (!options.quiet) {
      std::fprintf(stderr, "vask: %s", summary.c_str());
    }
    if (const std::string text =
            reading_hint_text(hint, options.convention, options.size.squares());
        !text.empty() && !options.quiet)
      std::fprintf(stderr, "vask: %s\n", text.c_str());
  }
  if (output_failed) return kExitIoError;
  if (inputs->input_failed()) return kExitIoError;
  if (options.check) {
    if (any_wrong(checked)) return kExitWrongSolution;
    return checked.unreadable_lines > 0 ? kExitUsage : kExitOk;
  }
  return bad_line ? kExitUsage : kExitOk;
}
