// The exact-layer run of puzzles: every board at shortest distance D from the goal, or a random
// sample of them, written as records of Puzzles.dat (layers/record_text.h), or in another
// --format (cli/output_format.h), in a fixed order.
// No status screen, no prompt, no key wait.
//
// A sample comes from one of two exact methods. Either the layer is searched breadth-first and
// sampled as it streams past (layers/layer_sampler.h; records in the order of the sampling
// priority; about 50 ns a board of every layer up to D), or uniform candidates are drawn and
// judged by the optimal solver (sampler/sampler.h; records in the order of the candidates'
// numbers; cost in proportion to the count). The choice, the threads, the memory and time the
// run needs and its refusals are the plan's (puzzles/exact_plan.h).
//
// The output (-o) is replaced whole (batch/replace_file.h); a name of one of the process's own
// descriptors (/dev/stdout, /dev/fd/N) or of the file open as standard output is written
// through the descriptor like "-"; a FIFO waits for its reader, saying so on a terminal.
// A sample by rejection written in place like that (standard output, a pipe, a FIFO, a device)
// gets each board as soon as it and every board before it are known, in the same bytes; a file
// gets them all at the end. Ctrl-C during such a sample says on one line how many of the N
// boards were found and where they went (a file is kept as it was, or not written when there
// was none), then ends the process as SIGINT does.
//
// Nothing here fails: every failure of a run is reported and becomes its exit status.
#pragma once

#include <cstdint>

#include "puzzles/exact_plan.h"
#include "puzzles/puzzles_options.h"

// Runs the options (already checked by parse_puzzles_options) and returns the exit status:
//   0  the file (or standard output) holds every record;
//   1  the output could not be opened or written (message on stderr; the old file is kept);
//   2  --sample asks for more boards than the layer holds (message with the layer's size);
//   3  memory ran out during the run, a worker thread that could not start included (message;
//      the old file is kept, no new file is left);
//   6  (kExitTooBig) the estimated memory exceeds what the machine's available memory, the
//      process's data limit or its address-space limit allows, or the output's file system
//      lacks room for the output: both figures are printed and no file is touched; likewise a
//      sample by rejection estimated to take longer than --max-hours (the estimate is printed).
// Before the work it checks the plan and the room, so a refused run touches no file. The plan
// line and progress lines go to stderr when it is a terminal and not quiet; a seed chosen here
// is always printed there.
int run_exact(const PuzzlesOptions& options);
