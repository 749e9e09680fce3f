// puzzles: generates 15-puzzle instances of one depth into Puzzles.dat. Without arguments it is
// the interactive run; with --depth N the same run without its screen; with --exact D the
// exact-layer run of the command line.
#include <csignal>

#include "cli/process_start.h"
#include "console/terminal.h"
#include "engine/store.h"
#include "puzzles/exact_run.h"
#include "puzzles/generation.h"
#include "puzzles/puzzles_options.h"
#include "puzzles/small_exact_run.h"

int main(int argc, char** argv) {
  if (const int status = start_process("puzzles"); status != 0) return status;
  // A write past a file-size limit then fails with EFBIG, and the filing reports it, instead of
  // SIGXFSZ ending the run with the file cut short.
  std::signal(SIGXFSZ, SIG_IGN);
  // `puzzles --` is the interactive run, as `puzzles` is, and so are both with --size 4x4.
  if (!asks_for_interactive_run(argc, argv)) {
    PuzzlesOptions options;
    const int status = parse_puzzles_options(argc, argv, &options);
    if (status >= 0) return status;
    if (options.depth < 0)
      return options.size == BoardSize{4, 4} ? run_exact(options) : run_small_exact(options);
    console_init();
    store_budget_from_machine();
    return run_generation_at_depth(options.depth, options.quiet);
  }
  console_init();
  store_budget_from_machine();
  return run_generation();
}
