// The plan of an exact-layer run (puzzles/exact_run.h), made before anything is touched: how a
// sample is drawn, on how many threads, on which bound, the memory it needs, the time it should
// take, the bytes it writes, and whether it is refused and why. Every figure of the run's up-front
// checks and of its announcement comes from here. The plan is a function of the options, the
// run's memory budget (budget/memory_budget.h), the cores and the splits the table folder keeps:
// what reads the machine and what prints stand outside it (puzzles/exact_run.cpp).
//
// How a sample is drawn: by --method, or by default by the depth and the count alone (never by
// the machine or the threads), so that a seed gives the same file everywhere: the method whose
// single-thread estimate is lower, but never the layer past kDeepestLayerSample, whose memory
// (2 GB at 30, 9 GB at 33) many machines lack. Near the goal the search wins, far from it
// rejection does; at depth 27 they cross at about a thousand boards.
//
// Memory, beyond what the process held when the budget was made: what the libraries take once the
// work starts (TBB's scheduler and its allocator), the work's own share, each thread past the
// first, and the pattern tables a sample by rejection loads or builds. The share of the
// breadth-first search is the layer model of layers/exact_cost.h less its fixed part, scaled to
// what runs were measured to take; that of a sample by rejection is its kept boards, the set that
// keeps them distinct, its rounds of candidates (sampler/sampler.h) and its threads' searches.
// Each is counted as a footprint (budget/footprint.h): resident, and reserved as the data and
// address-space limits count it (a thread's whole stack among it). The figures are those of
// budget/figures.h, with their measurements. The threads counted are those that start: at most
// one per core (cli/thread_team.h). The resident figure is meant to lie between the measured
// peak and 1.3 times it; the reserved figures above what a run needs under such a limit, so that
// a run given exactly its figure completes (docs/limits.md says how the margin is kept).
//
// Pattern tables: a sample by rejection stands on the bound the one table decision gives
// (bounds/table_decision.h): the bound --tables (or $PUZZLES_TABLES) forces, else the one it
// repays, lowered to the strongest that fits the budget, with the most threads. Their memory
// (kept: the tables; to build: the build's peak) is part of the need, their getting part of the
// time. A $PUZZLES_TABLES that names no bound refuses such a sample with status 2.
//
// Threads: -j N is taken as asked up to one a core, and refused when its reservations do not fit
// the limits (saying which -j would, with which tables); without -j, every core, lowered to as
// many as the limits leave room for.
//
// A refused run quotes the least figure it would fit in: that of its weakest choice (one thread
// without -j, the plain bound for a sample), with the figure of the tables it wanted beside it.
//
// Nothing here fails: the plan throws nothing but std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/footprint.h"
#include "budget/memory_budget.h"
#include "puzzles/puzzles_options.h"
#include "tables/table_fit.h"

// The deepest layer that --method auto samples from the breadth-first search.
inline constexpr int kDeepestLayerSample = 30;

// The most bytes of record text an exact run formats before writing them: kTextBufferBytes, or
// one record when a record is longer.
uint64_t text_buffer_bytes(int depth);

// True when a sample of `count` boards at `depth` is drawn by rejection, false when it is taken
// from the breadth-first layer, under `method`.
bool sample_by_rejection(int depth, uint64_t count, SampleMethod method);

// True when the run of `options` is a sample by rejection, the only kind of run that stands on
// pattern tables (and so the only one whose plan needs the splits the folder keeps).
bool run_uses_tables(const PuzzlesOptions& options);

// Why a plan refuses its run.
enum class PlanRefusal {
  kNone,
  kSampleTooLarge,  // --sample asks for more boards than the layer holds (status 2)
  kTablesVariable,  // $PUZZLES_TABLES names no bound (status 2)
  kSample,          // the sampler refuses it: impossible, or longer than --max-hours (status 6)
  kMemory,          // its need does not fit the budget (status 6)
};

struct ExactPlan {
  int depth = 0;
  uint64_t layer_boards = 0;  // boards at distance `depth`
  uint64_t count = 0;         // boards written
  bool sample = false;        // a sample, not the whole layer
  bool by_rejection = false;  // a sample drawn by rejection
  Bound tables_wanted;        // ... the bound forced or repaid
  Bound tables;               // ... the one it stands on: tables_wanted, or what fits
  std::optional<Shortfall> tables_shortfall;  // ... why tables_wanted's do not fit, when not
  bool tables_kept = false;                   // ... tables_wanted's are kept (a load, not a build)
  bool with_tables = false;      // ... tables is pattern tables (tables/pattern_source.h)
  bool tables_built = false;     // ... built for the run, not loaded
  int threads = 1;               // threads the run uses (the calling one included)
  int started = 1;               // threads that would start as asked: at most one a core
  bool threads_lowered = false;  // fewer than `started`, for the limits' sake
  Footprint beside;              // the run's need besides the tables, beyond what the process held
  Footprint need;                // the whole need beyond what the process held: beside and tables
  uint64_t memory_bytes = 0;     // peak memory in use (resident) of the process
  uint64_t address_bytes = 0;    // peak address space, as RLIMIT_AS counts it
  uint64_t data_bytes = 0;       // peak private writable memory, as RLIMIT_DATA counts it
  uint64_t output_bytes = 0;     // bytes of the records written
  double seconds = 0;            // expected wall time on this kind of machine
  double build_seconds = 0;      // ... of which the tables' build
  double max_hours = 0;          // --max-hours: longer samples are refused (0: no limit)

  // The refusal, when the run may not go: its kind, its exit status (2 or 6) and its figures.
  PlanRefusal refusal = PlanRefusal::kNone;
  int refusal_status = 0;
  std::string problem;                 // kTablesVariable: the line; kSample: the sampler's reason
  std::optional<Shortfall> shortfall;  // kMemory: the least choice's, against its limit
  std::optional<Shortfall> wanted_shortfall;  // kMemory: that of the tables wanted, when larger
  int threads_that_fit = 0;              // kMemory with -j: fewer threads that would fit (0: none)
  Bound tables_that_fit;                 // ... with these tables
  std::optional<uint64_t> layer_memory;  // kSample: the layer method's memory, when it would fit
  double rejection_seconds = 0;          // kMemory, a sample from the layer: rejection's estimate
  bool rejection_within_limit = false;   // ... within --max-hours
};

// The plan of the run of `options` (checked by parse_puzzles_options) under `budget` on a
// machine of `cores` cores, the table folder keeping the splits `kept` (read only for a run that
// uses tables: run_uses_tables).
ExactPlan plan_exact_run(const PuzzlesOptions& options, const MemoryBudget& budget, int cores,
                         const KeptSplits& kept);

// The lines of the plan's refusal, one sentence each, without "puzzles: "; none when it has none.
std::vector<std::string> refusal_lines(const ExactPlan& plan);

// Why the output cannot take the run's records when its file system has `room` free bytes
// (std::nullopt when it can); `name` names the output.
std::optional<std::string> room_refusal(const ExactPlan& plan, uint64_t room,
                                        const std::string& name);

// The plan's announcement for a terminal, without "puzzles: ": what is written, its bytes, the
// memory and the expected time.
std::string plan_line(const ExactPlan& plan);
