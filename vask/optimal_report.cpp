#include "vask/optimal_report.h"

#include <tbb/parallel_pipeline.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cli/stdout_error.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "engine/packed_board.h"
#include "optimal/ida_star.h"
#include "vask/batch_progress.h"
#include "vask/solve_watch.h"

namespace {

// Solves a board that check_board accepted; such a board always has a solution unless the
// limits stop the search.
void solve(SolvedBoard* item, const PatternTables* tables, const SolveLimits& limits = {}) {
  const auto start = std::chrono::steady_clock::now();
  const std::optional<OptimalSolution> solution =
      solve_optimal(pack_board(item->board.c_str()), limits, tables);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  item->length = solution ? solution->length : -1;
  item->moves = solution ? solution->moves : std::string();
  item->nodes = solution ? solution->nodes : 0;
  item->seconds = took.count();
}

struct Tally {
  long read = 0;
  long at_tag = 0;
  long closer = 0;
  long farther = 0;
};

const char* moves_word(int count) {
  return count == 1 ? "move" : "moves";
}

void print_solved(const SolvedBoard& item, OutputFormat format, Tally* tally) {
  if (format != OutputFormat::kRecords) {
    std::fputs(optimal_line(item, format).c_str(), stdout);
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
  if (!item.has_tag || item.tag == item.length) {
    ++tally->at_tag;
  } else if (item.tag > item.length) {
    ++tally->closer;
  } else {
    ++tally->farther;
  }
}

// A line of the batch on its way through the pipeline.
struct Token {
  BatchItem item;
  SolvedBoard solved;
};

}  // namespace

int report_optimal_board(const char* board, bool has_level, int level, OutputFormat format,
                         const PatternTables* tables, bool quiet) {
  SolvedBoard item;
  item.board = board;
  item.has_tag = has_level;
  item.tag = level;
  bool interrupted = false;
  int bound = 0;
  uint64_t nodes = 0;
  {
    SolveWatch watch(!quiet, "vask");
    solve(&item, tables, watch.limits());
    interrupted = watch.interrupted();
    bound = watch.progress().bound.load();
    nodes = watch.progress().nodes.load();
  }
  if (interrupted) end_by_interrupt("vask", bound, nodes);
  Tally tally;
  print_solved(item, format, &tally);
  return std::ferror(stdout) ? kExitIoError : kExitOk;
}

int report_optimal_batch(BatchInputs* inputs, const OptimalBatchOptions& options) {
  const bool shown = progress_wanted(options.quiet);
  BatchProgress progress(shown, shown ? inputs->count_lines() : std::nullopt);
  progress.show();
  bool bad_line = false;
  Tally tally;
  std::atomic<bool> output_failed{false};
  // Under an address-space limit the threads share one malloc arena and are as many as the
  // limit leaves room for. They start before the first line is read, and where fewer start the
  // batch goes on with those.
  share_arenas_under_address_limit();
  stop_in_order_when_threads_fail("vask: out of memory: ", "", true);
  ThreadTeam team(threads_within_limits(options.threads, 0));
  // Enough lines in flight to keep every thread busy while a slow record holds back the
  // lines after it.
  const size_t in_flight = static_cast<size_t>(team.size()) * 4;
  team.run([&] {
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
                                             [tables = options.tables](Token* token) {
                                               if (token->item.kind == BatchItem::Kind::kRecord) {
                                                 token->solved.board = token->item.board;
                                                 token->solved.has_tag = token->item.has_tag;
                                                 token->solved.tag = token->item.level;
                                                 solve(&token->solved, tables);
                                               }
                                               return token;
                                             }) &
            tbb::make_filter<Token*, void>(tbb::filter_mode::serial_in_order, [&](Token* raw) {
              const std::unique_ptr<Token> token(raw);
              if (token->item.kind != BatchItem::Kind::kRecord) {
                progress.message(token->item.message);
                if (token->item.kind == BatchItem::Kind::kBadLine) {
                  bad_line = true;
                  progress.step();
                }
                return;
              }
              if (output_failed) return;
              progress.before_output();
              print_solved(token->solved, options.format, &tally);
              progress.after_output();
              progress.step();
              if (std::ferror(stdout)) output_failed = true;
            }));
  });
  progress.finish();
  if (!output_failed && !inputs->input_failed()) {
    char summary[160];
    std::snprintf(summary, sizeof summary,
                  "Records: %ld read, %ld at their tag, %ld closer, %ld farther\n", tally.read,
                  tally.at_tag, tally.closer, tally.farther);
    if (options.format == OutputFormat::kRecords) {
      std::fputs(summary, stdout);
    } else if (!options.quiet) {
      std::fprintf(stderr, "vask: %s", summary);
    }
  }
  if (output_failed) return kExitIoError;
  if (inputs->input_failed()) return kExitIoError;
  return bad_line ? kExitUsage : kExitOk;
}
