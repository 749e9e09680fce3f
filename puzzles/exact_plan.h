// The plan of an exact-layer run (puzzles/exact_run.h), made before anything is touched: how a
// sample is drawn, on how many threads, the memory it needs (in use, and as the address-space
// and data limits count it), the time it should take, the bytes it writes, and whether it is
// refused and why. Every figure of the run's up-front checks and of its announcement comes from
// here.
//
// How a sample is drawn: by --method, or by default by the depth and the count alone (never by
// the machine or the threads), so that a seed gives the same file everywhere: the method whose
// single-thread estimate is lower, but never the layer past kDeepestLayerSample, whose memory
// (2 GB at 30, 9 GB at 33) many machines lack. Near the goal the search wins, far from it
// rejection does; at depth 27 they cross at about a thousand boards.
//
// Memory: what the process holds when it plans (code, libraries; read from /proc/self/status),
// plus what the libraries take once the work starts (TBB's scheduler and its allocator), plus
// the work's own share, plus each thread past the first. The share of the breadth-first search
// is the layer model of layers/exact_cost.h less its fixed part, scaled to what runs were
// measured to take; that of a sample by rejection is its kept boards, the set that keeps them
// distinct and its rounds of candidates (sampler/sampler.h), with the pattern tables it loads
// or builds. Each is counted twice: resident, as the machine's available memory is checked, and
// reserved, as the data and address-space limits count it (a thread's whole stack among it,
// cli/thread_limits.h). The threads counted are those that start: at most one per core
// (cli/thread_team.h). The resident figure is meant to lie between the measured peak and 1.3
// times it; the reserved figures above what a run needs under such a limit, so that a run given
// exactly its figure completes (docs/limits.md says how the margin is kept).
//
// Pattern tables: a sample by rejection stands on the bound --tables (or $PUZZLES_TABLES) forces,
// else on the one it repays (bounds/bound_choice.h): the least time, getting the tables (a load
// when kept, else a build) and the sample's own time (sampler/sampler.h) together. It then takes
// the strongest split from that bound down (7-8, 6-6-3, none) that fits the limits with the most
// threads (tables/table_fit.h); it is refused only when nothing fits, with the figures of the
// tables and threads asked for. Their memory (kept: the tables; to build: the build's peak) is
// part of the need, their getting part of the time. $PUZZLES_TABLES is read only here, for a
// sample by rejection; a value that names no bound is refused with status 2.
//
// Threads: -j N is taken as asked up to one a core, and refused when its reservations do not fit
// the limits (saying which -j would, with which tables); without -j, every core, lowered to as
// many as the limits leave room for.
//
// Nothing here fails, unless marked: plan_exact_run reads the machine and never throws but
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bounds/bound_choice.h"
#include "puzzles/puzzles_options.h"
#include "tables/table_fit.h"

// The deepest layer that --method auto samples from the breadth-first search.
inline constexpr int kDeepestLayerSample = 30;

// Memory one worker thread was measured to touch (resident), besides its share of the search's
// scratch: a thread of the search 100-140 KB of its own (its stack, TBB's and the allocator's
// data for it; at depths 12-16 on 15 threads), and it keeps freed pieces of buckets in its
// malloc arena (counted as 1/256 of the search's share, up to kLayerThreadBytes); the sampler's
// threads allocate nothing of their own (60-70 KB a thread at depth 40 on 15 threads) but the
// searches of their tests of candidates (counted apart, sampler/sampler.h).
inline constexpr uint64_t kLayerThreadOwnBytes = uint64_t{160} << 10;
inline constexpr uint64_t kLayerThreadBytes = uint64_t{256} << 10;
inline constexpr uint64_t kSampleThreadBytes = uint64_t{96} << 10;

// The most bytes of record text an exact run formats before writing them: 2 MiB, or one
// record when a record is longer.
uint64_t text_buffer_bytes(int depth);

// True when a sample of `count` boards at `depth` is drawn by rejection, false when it is taken
// from the breadth-first layer, under `method`.
bool sample_by_rejection(int depth, uint64_t count, SampleMethod method);

struct ExactPlan {
  int depth = 0;
  uint64_t layer_boards = 0;         // boards at distance `depth`
  uint64_t count = 0;                // boards written
  bool sample = false;               // a sample, not the whole layer
  bool by_rejection = false;         // a sample drawn by rejection
  Bound tables_wanted;               // ... the bound forced or repaid (bounds/bound_choice.h)
  Bound tables;                      // ... the one it stands on: tables_wanted, or what fits
  bool with_tables = false;          // ... tables is pattern tables (tables/pattern_source.h)
  bool tables_built = false;         // ... built for the run, not loaded
  TableRoom table_room;              // what the limits left for the tables and the threads
  int threads = 1;                   // threads the run uses (the calling one included)
  bool threads_lowered = false;      // fewer than every core, for the limits' sake
  uint64_t memory_bytes = 0;         // peak memory in use (resident)
  uint64_t address_bytes = 0;        // peak address space, as RLIMIT_AS counts it
  uint64_t data_bytes = 0;           // peak private writable memory, as RLIMIT_DATA counts it
  uint64_t output_bytes = 0;         // bytes of the records written
  double seconds = 0;                // expected wall time on this kind of machine
  int refusal_status = 0;            // 0: the run may go; else its exit status (2 or 6)
  std::vector<std::string> refusal;  // why not, one sentence a line, without "puzzles: "
};

// The plan of the run of `options` (checked by parse_puzzles_options), from the machine's
// available memory and the process's limits and use now. Under an address-space limit it makes
// the threads share one malloc arena first (cli/thread_limits.h), so call it before any worker
// thread starts.
ExactPlan plan_exact_run(const PuzzlesOptions& options);

// Why the output cannot take the run's records when its file system has `room` free bytes
// (std::nullopt when it can); `name` names the output.
std::optional<std::string> room_refusal(const ExactPlan& plan, uint64_t room,
                                        const std::string& name);

// The plan's announcement for a terminal, without "puzzles: ": what is written, its bytes, the
// memory and the expected time.
std::string plan_line(const ExactPlan& plan);

// A byte count for people: "12.3 MB (12345678 bytes)".
std::string human_bytes(uint64_t bytes);
