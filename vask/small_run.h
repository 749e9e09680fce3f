// vask --size RxC: the boards of a small size (small/) solved from the size's table of exact
// distances (small/distance_source.h), got once before the first board (built on first use on
// the threads of -j, with progress on a terminal, and kept when large).
//
//   --optimal BOARD [TAG], or the same as R * C numbers (the blank 0, blank-first: goal
//   0 1 ... N-1), or the lines of FILEs (standard input without any): a shortest solution of
//   each (small/shortest_path.h: the same on every run), in the formats of --optimal
//   (vask/optimal_report.h, cli/output_format.h): records "BOARD[ Level_N]: L moves MOVES"
//   with the note of a tag that is not the board's distance and the summary "Records: ...";
//   lines "BOARD L MOVES"; json {"board":B,"tag":N|null,"length":L,"moves":M,"nodes":0,
//   "time":S,"manhattan":M,"bound":L}; numbers, the board's numbers, L and the moves of the
//   numeric frame.
//   --check [FILE...]: each line a board as above and then its moves (the blank's, U D L R, or
//   - for none; in the numeric frame for a board of numbers), judged as vask/solution_check.h
//   says against the table's length.
//   --build-tables: the table had now; prints the path of its file when the size is kept.
//
// A batch line is "vask BOARD [TAG]", "BOARD [TAG]" or R * C numbers and an optional TAG, where
// TAG is Level_N or N; empty lines and lines starting with # are skipped; a bad line is
// reported on stderr with its number ("vask: [FILE: ]line N: ...") and the batch goes on.
//
// Nothing here fails: every failure is reported on one line and becomes the exit status.
#pragma once

#include "vask/vask_options.h"

// Runs `options` (read by parse_vask_options, with a small options.size) and returns the exit
// status: 0 done (and, for --check, every solution shortest); 1 an input or standard output
// failed; 2 a bad board or line; 3 the table did not fit or memory ran out; 4 (--check) a
// solution that is illegal, does not solve or is not shortest, in that order after 1.
int run_small_vask(const VaskOptions& options);
