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
// Memory: what the process holds when it plans (code, libraries, TBB; read from
// /proc/self/status), plus the work's own share, plus each worker thread. The share of the
// breadth-first search is the layer model of layers/exact_cost.h less its fixed part; that of a
// sample by rejection is its kept boards, the set that keeps them distinct and its largest
// round of candidates (optimal/sampler.h). A worker thread is counted in use at what it was
// measured to touch (kLayerThreadBytes, kSampleThreadBytes) and in address space and data at its
// whole stack (cli/thread_limits.h). The threads counted are those that start: at most one per
// core, for the search (TBB's own arena) and the sampler (its arena) alike. The figures are
// meant to lie between the measured peak and twice it (docs/limits.md).
//
// Pattern tables: a sample by rejection stands on the bound --tables (or $PUZZLES_TABLES) forces,
// else on the one it repays (optimal/bound_choice.h): the least time, getting the tables (a load
// when kept, else a build) and the sample's own time (optimal/sampler.h) together. Their memory
// (kept: the tables; to build: the build's peak) is part of the share, their getting part of the
// time. $PUZZLES_TABLES is read only here, for a sample by rejection; a value that names no bound
// is refused with status 2.
//
// Threads: -j N is taken as asked up to one a core, and refused when its reservations do not fit
// the limits; without -j, every core, lowered to as many as the limits leave room for.
//
// Nothing here fails, unless marked: plan_exact_run reads the machine and never throws but
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "optimal/bound_choice.h"
#include "puzzles/puzzles_options.h"

// The deepest layer that --method auto samples from the breadth-first search.
inline constexpr int kDeepestLayerSample = 30;

// Memory one worker thread was measured to touch (resident), at most: the search's threads
// keep freed pieces of buckets in their malloc arenas (0.3-0.45 MB a thread at depth 24, next to
// nothing at 12; counted as 1/256 of the search's share, up to this figure), the sampler's
// threads allocate nothing else (30-50 KB a thread; their searches are in the share).
inline constexpr uint64_t kLayerThreadBytes = uint64_t{256} << 10;
inline constexpr uint64_t kSampleThreadBytes = uint64_t{48} << 10;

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
  bool with_tables = false;          // ... under pattern tables (optimal/pattern_source.h)
  Bound tables;                      // ... which: forced, or repaid (optimal/bound_choice.h)
  bool tables_built = false;         // ... built for the run, not loaded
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
