// vask: solves one board, or every record of a batch file, with the bidirectional solve.
//
// Nothing here fails unless marked: a solve ends the process with status 3 when memory runs out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "vask/batch_inputs.h"

class BatchProgress;

// Checks a board for solving as board_refusal (vask/record_lines.h) does. When it is refused,
// prints "vask: " `where` and the refusal on stderr and returns false.
bool check_board(const char* where, const char* board);

// Readies a solve of `board`: recycles every node of earlier solves (reset_search(1)), puts the
// board into source_record and the goal into goal_record (g, h and dad 0), marks the child
// slots empty, zeroes the figures of the previous solve (node numbering, moves, depths) and
// takes the start time, so that each report counts its own solve alone.
void prepare_solve(const char* board);

// Solves `board` (already checked) from a fresh search state and prints the report: the
// "Solving" line (with " Level_N" when has_level; flushed before the search starts), the step and
// connection length or "No connection found", the statistics block and a newline. With `hint`,
// a solve that runs long says on stderr (through `progress` when not null) that vask --optimal
// is fast (vask/slow_solve_hint.h). Returns 0 when connected, 5 when not; ends the process with
// status 3 when memory runs out.
int solve_and_report(const char* board, bool has_level, int level, bool hint = false,
                     BatchProgress* progress = nullptr);

// Solves every record of `inputs` (the line forms of batch/batch_file.h, CR LF or LF, empty
// lines and comments skipped), each from a fresh search state. A bad line is reported on stderr
// with its input and number and skipped; an input that cannot be opened or read is reported and
// the next one read. Stops when standard output fails. Progress on stderr when it is a terminal
// and not `quiet`. Returns 1 when an input could not be opened or read or standard output
// failed, else 2 when a line was bad, else 5 when a board found no connection, else 0; a board
// that runs out of memory ends the process with status 3, as in solve_and_report.
int solve_batch(BatchInputs* inputs, bool quiet);

// Flushes and closes standard output. When that fails, or an earlier write failed, prints
// "vask: cannot write standard output" with the reason on stderr and returns 1; otherwise
// returns `status`.
int finish_output(int status);

// The whole program (options in vask/vask_options.h): `vask BOARD [Level_N]`, `vask` (records
// from standard input), `vask FILE...`, `vask --optimal ...`, `vask --check ...`, `vask --help`
// or `vask --version`; with `--size RxC` (a small size, small/) --optimal, --check and
// --build-tables solve and judge from the size's table of exact distances, through the same
// readers, report and judge, and status 3 when that table does not fit the memory budget.
// An argument of board shape is a board; so is one that names no file and holds only board
// characters (its refusal then says what is wrong with it as a board); any other argument is a
// file. Returns the exit status, after finish_output.
int run_vask(int argc, char** argv);
