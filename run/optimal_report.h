// vask --optimal: the shortest solution of each board, from the IDA* solver of optimal/.
//
// One line per board: "BOARD[ Level_N]: L moves MOVES", MOVES being the blank's moves in the
// letters U, D, L, R of optimal/moves.h ("-" for the solved board). When a tag is given and L
// differs from N, the line ends with " (not at its tag: K moves closer)" or "... farther". A
// batch ends with "Records: R read, A at their tag, C closer, F farther", where R counts the
// records solved (bad lines are reported on stderr and not counted). Every line is flushed when
// written.
//
// Nothing here fails but as each function's status says; memory running out throws.
#pragma once

#include <cstdio>

struct PatternTables;

// Solves `board` (already checked by check_board) under the bound of `tables` (null: Manhattan
// distance and linear conflicts) and prints its line. While it runs, its progress shows on a
// terminal unless `quiet`, and Ctrl-C ends it with a line saying where it was (run/solve_watch.h).
// Returns kExitOk, or kExitIoError when standard output failed (reported at the program's end).
int report_optimal_board(const char* board, bool has_level, int level,
                         const PatternTables* tables, bool quiet);

// Solves every record of `in` (read and judged as the batch mode reads them), up to `threads`
// records at a time with TBB under the bound of `tables`, printing the lines in file order,
// then the summary (not when `in` could not be read). Returns kExitIoError when `in` could not be read (the reason printed on
// stderr) or standard output failed, else kExitUsage when a line was bad, else kExitOk. Throws
// std::bad_alloc when memory runs out.
int report_optimal_batch(std::FILE* in, int threads, const PatternTables* tables);
