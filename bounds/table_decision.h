// The one place that decides which bound a job of the optimal solver stands on, for both
// programs: the bound the job is given (--tables) or the one it repays (bounds/bound_choice.h),
// lowered to the strongest that fits the run's memory budget (tables/table_fit.h), with the
// threads that fit beside it; for a job of boards, the ladder it climbs up to that bound.
//
//  - A job whose work under each bound is known ahead (a sample): the bound forced, else the one
//    of least time (bound_repaid), then the strongest from it down that fits.
//  - A job of boards (vask --optimal, --check): the bound forced, had before the first board, as
//    a ladder of one step; else the ladder of bound_ladder from the tables kept up to the
//    strongest bound that fits (so the job never climbs to tables it cannot hold).
//  - A job that must have its bound or nothing (vask --build-tables): no step down; `fits` says
//    whether it can be had.
// The threads are the most, from those asked for down to one (when they may be lowered), that
// fit beside the tables; the strongest bound wins over more threads (strongest_table_fit).
//
// Nothing here fails: the figures are the caller's (the budget, the splits kept, the work).
#pragma once

#include <optional>
#include <vector>

#include "bounds/bound_choice.h"
#include "budget/footprint.h"
#include "budget/memory_budget.h"
#include "tables/table_fit.h"

struct TableJob {
  bool forced = false;                         // the bound is given (--tables or $PUZZLES_TABLES)
  Bound given = PatternSplit::k78;             // ... that bound
  KeptSplits kept{true, false, false, false};  // the splits the folder keeps
  std::optional<JobWork> work;                 // a job of known work; else a job of boards
  bool may_step_down = true;                   // false: the bound given or nothing
  int threads = 1;                             // the threads the run would start, at least 1
  bool may_lower_threads = true;  // false when they were asked for and are not to be lowered
  int solvers = 1;                // boards solved at once, at most one a core (a ladder's budgets)
  Footprint per_thread;           // what each thread past the first takes
  Footprint beside;               // the rest of the run, besides the tables and those threads
};

struct TableDecision {
  Bound wanted;            // the bound given or repaid (the ladder's top before the memory's say)
  Bound bound;             // what the job stands on: wanted, or the strongest that fits below it
  bool fits = false;       // that bound fits with `threads` (else bound is wanted, threads asked)
  int threads = 1;         // the threads that fit beside it
  Footprint tables;        // what its tables take (nothing for the plain bound)
  bool build = false;      // its tables are built, not loaded
  double get_seconds = 0;  // getting them (bound_get_seconds on `threads`)
  std::vector<BoundStep> ladder;  // for boards: the steps up to `bound` (one when forced)
  // When bound is not wanted: why wanted's tables do not fit, with the figures compared, and
  // whether they were kept (counted as a load, not a build).
  std::optional<Shortfall> wanted_shortfall;
  bool wanted_kept = false;
};

// The decision for `job` under `budget` (see above).
TableDecision decide_tables(const TableJob& job, const MemoryBudget& budget);
