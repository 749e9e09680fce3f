// The exact-layer run of puzzles: every board at shortest distance D from the goal, or a random
// sample of them, written as records of Puzzles.dat (layers/record_text.h), or in another
// --format (run/output_format.h), in a fixed order.
// No status screen, no prompt, no key wait.
//
// A sample comes from one of two exact methods. Either the layer is searched breadth-first and
// sampled as it streams past (layers/layer_sampler.h; records in the order of the sampling
// priority; about 130 ns a board of every layer up to D), or uniform candidates are drawn and
// judged by the optimal solver (optimal/sampler.h; records in the order of the candidates'
// numbers; cost in proportion to the count). --method chooses; by default the choice depends on
// the depth and the count alone (never on the machine or the threads), so that a seed gives the
// same file everywhere: the method whose single-thread estimate is lower, but never the layer
// past kDeepestLayerSample, whose memory (4.7 GB at 30, 25 GB at 33) few machines have. Near the
// goal the search wins, far from it rejection does; at depth 27 they cross at about a thousand
// boards.
//
// Nothing here fails: every failure of a run is reported and becomes its exit status.
#pragma once

#include <cstdint>

#include "run/puzzles_options.h"

// The deepest layer that --method auto samples from the breadth-first search.
inline constexpr int kDeepestLayerSample = 30;

// True when a sample of `count` boards at `depth` is drawn by rejection, false when it is taken
// from the breadth-first layer, under `method`.
bool sample_by_rejection(int depth, uint64_t count, SampleMethod method);

// Runs the options (already checked by parse_puzzles_options) and returns the exit status:
//   0  the file (or standard output) holds every record;
//   1  the output could not be opened or written (message on stderr; the old file is kept);
//   2  --sample asks for more boards than the layer holds (message with the layer's size);
//   3  memory ran out during the run (message; the old file is kept);
//   6  (kExitTooBig) the estimated memory exceeds what the machine or the process data limit
//      allows, or the output's file system lacks room for the output: both figures are
//      printed and no file is touched; likewise a sample by rejection estimated to take more
//      than an hour (the estimate is printed).
// Before anything else it checks the costs, so a refused run touches no file. Progress lines go
// to stderr when it is a terminal and not quiet; a seed chosen here is always printed there.
int run_exact(const PuzzlesOptions& options);
