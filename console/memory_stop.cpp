#include "console/memory_stop.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "batch/batch_file.h"
#include "console/filing.h"
#include "console/status_screen.h"
#include "engine/exit_status.h"
#include "engine/search_context.h"
#include "engine/store.h"

StopMode stop_mode = StopMode::kGeneration;

void print_statistics() {
  std::printf("\nClock: %f ", std::difftime(ctx.end_time, ctx.start_time));
  std::printf("\nNodes Expanded: S->G %6ld  Depth %d", static_cast<long>(ctx.expanded_s_to_g),
              ctx.forward_depth);
  std::printf("\nNodes Expanded: G->S %6ld  Depth %d", static_cast<long>(ctx.expanded_g_to_s),
              ctx.backward_depth);
  std::printf("\nMoves Considered:    %6ld", static_cast<long>(ctx.moves_considered));
  std::printf("\nPuzzles generated:   %6ld", static_cast<long>(ctx.puzzles_generated));
}

void out_of_memory_stop() {
  ctx.end_time = std::time(nullptr);
  if (stop_mode == StopMode::kSolver) {
    std::printf("\n*** no heap space ***\n");
    print_statistics();
    std::printf("\n");
    std::exit(kExitOutOfMemory);
  }
  if (stop_mode == StopMode::kPlainGeneration) {
    const PlainFiling filing =
        file_puzzles_plain(ctx.closed_list, static_cast<int16_t>(ctx.depth_limit));
    if (filing.error != 0) {
      report_filing_failure(filing);
      std::exit(kExitFileError);
    }
    std::fprintf(stderr,
                 "puzzles: memory ran out in the pass to depth %d; the %llu %s at depth %d "
                 "reached so far are in %s\n",
                 static_cast<int>(ctx.depth_limit), static_cast<unsigned long long>(filing.boards),
                 filing.boards == 1 ? "board" : "boards", static_cast<int>(ctx.depth_limit),
                 kBatchFileName);
    std::exit(kExitOutOfMemory);
  }
  clear_work_area();
  std::printf("\n*** no heap space ***\n");
  print_statistics();
  file_puzzles(ctx.closed_list, static_cast<int16_t>(ctx.depth_limit));
  reset_search(kReleaseAll);
  wait_key();
  std::exit(kExitOutOfMemory);
}
