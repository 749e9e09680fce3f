// puzzles --size RxC --exact D: the boards of a small size (small/) at distance D, every one of
// them or --sample N of them, read off the size's table of exact distances
// (small/distance_source.h: built on first use on the threads of -j, kept when large).
//
// Every board of the layer comes in the order of the table (small/layer_boards.h); a sample is
// uniform without replacement, in a random order that depends on (size, D, N, seed) alone. The
// formats are those of cli/output_format.h with boards of R * C characters: records
// ("\r\nvask BOARD Level_D"), lines ("BOARD D"), json ({"board":B,"distance":D,"manhattan":M,
// "bound":D}: the table's bound is the distance itself) and numbers (R * C numbers, the blank
// 0, in the frame of --numbers: batch/board_numbers.h). The output is written as the 4x4 layers' is
// (puzzles/exact_run.h): "-" is standard output, a file is replaced whole or not at all.
//
// Nothing here fails: every failure is reported on one line and becomes the exit status.
#pragma once

#include "puzzles/puzzles_options.h"

// Runs the options (checked by parse_puzzles_options, with a small options.size) and returns
// the exit status:
//   0  every board written;
//   1  the output could not be opened or written (the old file is kept);
//   2  D is past the size's diameter, or --sample asks for more boards than the layer holds
//      (the line gives the diameter or the layer's size);
//   3  memory ran out while the table was built or the boards written;
//   6  the table, with the boards in flight beside it (a sample's indices, the text formatted
//      at once), does not fit the memory the process has left (both figures; for a whole
//      layer judged once the table is had, with the threads that would fit), or the output
//      does not fit its file system: nothing is written.
int run_small_exact(const PuzzlesOptions& options);
