// Which lower bound a job of the optimal solver stands on. A job is one board, a batch of boards
// or a sample at a distance; its bound is the strongest whose cost of getting it the job repays,
// and never weaker than the strongest tables already kept: those cost only their load (a tenth
// of a second or so), so every job uses them.
//
// The bounds, weakest first: the plain bound (Manhattan distance and linear conflicts), the
// 5-5-5, the 6-6-3 and the 7-8 pattern tables (tables/pattern_tables.h). A stronger bound
// expands fewer nodes, but its tables cost something to get: nothing for the plain bound, a load
// when they are kept in the table folder (a fraction of a second for the 7-8 tables), else a
// build (table_build_seconds of tables/pattern_source.h: a fraction of a second for 5-5-5 and
// 6-6-3, tens of seconds to minutes for 7-8). Two forms of the choice:
//  - bound_repaid, for a job whose work under each bound is estimated before it starts (a sample,
//    from the sampler's cost model): the bound of least time, getting it included, among those
//    no weaker than the strongest kept.
//  - bound_ladder, for a job whose work is not known before it is solved (boards): the steps it
//    climbs. It starts on the strongest tables kept (else the plain bound) and takes the next step
//    once the work spent on the one it stands on has cost as much as getting the next one would (so
//    no job spends much more than twice what the best step, known in advance, would have cost it,
//    getting it included). The budgets are node counts at fixed node rates, so which step a board
//    ends on depends on the board, the tables kept and the threads, never on the machine's load.
// Both take `strongest`, a bound never to exceed (e.g. the strongest the memory limits allow):
// the choice is then the same as with that bound as the strongest there is.
//
// The bound changes the time only, never an answer (optimal/ida_star.h).
//
// Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/table_fit.h"

// Estimated wall seconds of getting `bound` on `threads` threads: 0 for the plain bound, a load
// when `kept` has it, else table_build_seconds.
double bound_get_seconds(const Bound& bound, const KeptSplits& kept, int threads);

// Nodes a second that one thread of the solver expands under `bound` (kNodeRate of
// budget/figures.h).
double bound_node_rate(const Bound& bound);

// A job's own work in wall seconds on its threads under each bound, by strength, getting the
// bound aside (infinity where the job cannot be done under it).
using JobWork = std::array<double, kBounds>;

struct BoundChoice {
  Bound bound;              // the bound the job stands on
  bool build = false;       // its tables are not kept: getting them is a build
  double get_seconds = 0;   // getting them (bound_get_seconds)
  double work_seconds = 0;  // the job's work under them (from the JobWork)
};

// The bound of least get_seconds + work_seconds among those no stronger than `strongest` and no
// weaker than the strongest split `kept` within it, the stronger on a tie.
BoundChoice bound_repaid(const JobWork& work, const KeptSplits& kept, int threads,
                         const Bound& strongest = PatternSplit::k78);

// One step of a ladder.
struct BoundStep {
  Bound bound;
  bool build = false;      // getting it is a build, not a load
  double get_seconds = 0;  // bound_get_seconds
  uint64_t budget = 0;     // nodes the job may spend on this step before it takes the next one;
                           // 0 on the last step (no limit)
};

// The steps of a job solved on `solvers` threads at once whose builds run on `threads` threads,
// from the strongest split `kept` within `strongest` (its get_seconds the load; the plain bound
// when none is kept) up to the strongest no stronger than `strongest`. A step is on the
// ladder only when it is stronger than every step below it and dearer to get than each of them
// (with 6-6-3 kept and 7-8 not, the ladder is 6-6-3, then 7-8 built). The
// budget of a step is the next step's get_seconds at this step's node rate, times `solvers`
// (work spread over the job's threads costs its wall time once); a single solve may spend
// step_solve_budget of it.
std::vector<BoundStep> bound_ladder(const KeptSplits& kept, int threads, int solvers,
                                    const Bound& strongest = PatternSplit::k78);

// The nodes one solve may spend on step `step` of `ladder` before the job takes the next step
// (it alone has then spent the next step's get_seconds): 0 on the last step.
uint64_t step_solve_budget(const std::vector<BoundStep>& ladder, size_t step);
