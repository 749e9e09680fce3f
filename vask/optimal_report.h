// vask --optimal: the shortest solution of each board, from the IDA* solver of optimal/.
//
// In the records format (the default) one line per board: "BOARD[ Level_N]: L moves MOVES"
// ("1 move" for one), MOVES being the moves in the letters U, D, L, R of optimal/moves.h, the
// blank's or, with the tile convention, the tile's (judge/move_text.h; "-" for the solved
// board). When a tag is given and L differs from N, the line ends with " (not at its tag: K
// moves closer)" or "... farther". A batch ends with "Records: R read, A at their tag, C closer,
// F farther", where R counts the records solved (bad lines are reported on stderr and not
// counted), and ", U untagged" after it when U of them had no tag. The other formats
// (cli/output_format.h) write their own lines, and a batch's summary goes to stderr instead
// (not with --quiet). Every line is flushed when written.
//
// vask --check goes the same way, with the lines of vask/solution_check.h and the summary of
// judge/solution_verdict.h: every line judged in order, a line whose board cannot be read
// included. A solution judged wrong that
// would be right with its moves turned round gets, at the end, one line on stderr naming the
// option (judge/reading_hint.h; not with --quiet).
//
// Nothing here fails but as each function's status says; memory running out throws.
#pragma once

#include <cstdio>

#include "batch/board_numbers.h"
#include "cli/output_format.h"
#include "judge/move_text.h"
#include "vask/batch_inputs.h"

class BoundLadder;

// Solves `board` (already checked by check_board) on the bound ladder (bounds/bound_ladder.h;
// a climb builds on the threads of the calling task arena, the run's team; a last climb worth it
// is started ahead, after a quarter of the budget of the step below, and may still be under way
// when the line is printed: the caller ends it with ladder->finish_ahead()) and prints its line.
// While it runs, its progress shows on a terminal unless `quiet`, and Ctrl-C ends it with a line
// saying where it was (vask/solve_watch.h). The moves are written in `convention`, a board of the
// numbers format in `frame`. Returns kExitOk, or kExitIoError when standard output failed
// (reported at the program's end).
int report_optimal_board(const char* board, bool has_level, int level, OutputFormat format,
                         NumbersFrame frame, MoveConvention convention, BoundLadder* ladder,
                         bool quiet);

struct OptimalBatchOptions {
  int threads = 1;  // records solved at once: the threads of the calling task arena (the team)
  OutputFormat format = OutputFormat::kRecords;
  bool quiet = false;             // no progress, no summary on stderr
  BoundLadder* ladder = nullptr;  // the solver's bound (bounds/bound_ladder.h); not null
  bool check = false;             // --check: judge each record's moves (the inputs read them)
  NumbersFrame frame = NumbersFrame::kBlankFirst;      // of the numbers format
  MoveConvention convention = MoveConvention::kBlank;  // of the moves written and, with check, read
};

// Solves every record of `inputs`, up to `threads` at a time with TBB, on the calling task arena
// (the run's team of threads, cli/thread_team.h). Each line is written as
// soon as its record and every record before it are solved, so the lines come in input order;
// bad lines are reported on stderr in the same order (with check, on standard output among the
// verdicts). Then the summary, unless an input failed and none was read. Progress on stderr when
// it is a terminal and not quiet. Returns kExitIoError when an input could not be opened or read
// (the reason printed on stderr) or standard output failed; else, with check,
// kExitWrongSolution when a solution was judged wrong (judge/solution_verdict.h's any_wrong),
// else kExitUsage when a line's board could not be read; without check kExitUsage when a line
// was bad; else kExitOk. Throws std::bad_alloc when memory runs out.
int report_optimal_batch(BatchInputs* inputs, const OptimalBatchOptions& options);
