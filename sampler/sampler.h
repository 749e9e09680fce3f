// Exact rejection sampling of boards at a true distance D.
//
// Candidate n of seed s is a uniform random board of the solvable half, drawn from a generator
// keyed by (s, n) alone (candidate_board). A candidate is kept when its shortest solution has
// exactly D moves (is_at_distance): the lower bound and the parity reject most at once, IDA*
// decides the rest. A uniform proposal with an exact test makes every kept board uniform over
// the boards at distance D. The sample is the first `count` DISTINCT kept boards in the order of
// their candidate numbers; a board kept again under a later number is skipped. It therefore
// depends on (depth, count, seed) alone, never on the number of threads or on timing.
//
// The candidates are tried in rounds on `threads` threads (the caller's task arena when it has
// that many, as a run's team of threads does, else an arena of TBB's own), handed out in chunks
// in their order; a round stops handing out chunks once the chunks done without a gap from its
// start hold enough boards, so a small sample ends as soon as it has its boards. The bound the
// exact test uses (pattern tables or not) and the way it is tested (optimal/distance_test.h)
// change the time, never the sample. Each board is known, and can be handed on, as soon as it
// and every candidate before it have been tested.
//
// Nothing here fails unless marked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/packed_board.h"
#include "tables/table_fit.h"

struct PatternTables;

struct SampleOptions {
  int depth = 0;                          // D, 0..80
  uint64_t count = 0;                     // distinct boards wanted
  uint64_t seed = 0;                      // picks the candidate sequence
  int threads = 1;                        // worker threads, at least 1
  bool progress = false;                  // report progress on stderr when stderr is a terminal
  const PatternTables* tables = nullptr;  // the solver's bound (optimal/ida_star.h)
  // When set and true, the sample stops within the tests of a few dozen candidates on every
  // thread; the result then holds the boards known so far.
  const std::atomic<bool>* cancel = nullptr;
  // When set, called with the sample's boards in their order, each once, as soon as they are
  // known: from one thread at a time, possibly a worker's. What it throws stops the sample and
  // is thrown again by sample_at_distance.
  std::function<void(std::span<const PackedBoard>)> on_boards = nullptr;
};

struct SampleResult {
  std::vector<PackedBoard> boards;  // `count` distinct boards at distance `depth`
  uint64_t candidates = 0;          // candidates drawn and tested
  uint64_t accepted = 0;            // candidates at distance D, duplicates included
  double seconds = 0;               // wall time
  bool stopped = false;             // cancelled: `boards` holds the first boards only
};

// Longer estimates than this are refused by sample_refusal by default: one hour.
inline constexpr double kMaxSampleSeconds = 3600;

// Candidate `number` of `seed`: a uniform random permutation of the 16 squares (Fisher-Yates
// with draws from a counter-based generator keyed by (seed, number), unbiased by rejection),
// brought into the solvable half when it is not by exchanging the squares of tiles 1 and 2.
// That exchange never moves the blank, flips the parity and is its own inverse, so it maps the
// other half one to one onto the solvable half: each solvable board comes from exactly two of
// the 16! equally likely permutations.
PackedBoard candidate_board(uint64_t seed, uint64_t number);

// The candidates of a round of sample_at_distance when `missing` boards are still wanted and a
// candidate is accepted with probability `share`, on `threads` threads: enough for the missing
// boards with a margin, plus a few a thread, within bounds (kRoundMargin and the others of
// budget/figures.h).
uint64_t sample_round_size(uint64_t missing, double share, int threads);

// The most threads of sample_at_distance(depth, count, any seed, threads) expected to test
// candidates, and so to take their search's memory (sample_search_bytes): a thread that takes no
// chunk of candidates tests none. At most those that the first round's chunks keep busy, or
// twice the chunks the expected candidates fill, whichever is more; at most `threads`.
int threads_that_test(int depth, uint64_t count, int threads);

// The memory each thread of sample_at_distance at `depth` takes for its tests of candidates
// (DistanceTest::memory_bytes), beside the sample itself.
uint64_t sample_search_bytes(int depth);

// Estimated wall time in seconds of sample_at_distance(depth, count, any seed, threads) on the
// machine the model was measured on (AMD EPYC, see sampler.cpp): the expected number of
// candidates, from the published count of boards at that distance, times the measured cost of
// a candidate at that depth, divided among the threads. The cost is that of the 7-8 pattern
// tables when `with_tables`, else of Manhattan distance and linear conflicts. Infinity for an
// impossible request.
double estimate_sample_seconds(int depth, uint64_t count, int threads, bool with_tables);

// Estimated wall time in seconds of sample_at_distance(depth, count, any seed, threads) under
// `bound` (any of the four; tables/table_fit.h), from the cost of a candidate measured at
// each depth under each bound on the same machine. The candidates go to the threads in chunks
// (of 256 candidates) tested one after another on one thread, so the time is that of the waves of
// chunks the expected candidates fill: a sample that needs fewer candidates than a chunk holds
// still takes a whole chunk's time. Infinity for an impossible request.
double sample_seconds_under(int depth, uint64_t count, int threads, const Bound& bound);

// Why the request is refused, or std::nullopt when it may run: a depth outside 0..80, a count
// of 0 or beyond the boards at that distance, threads < 1, or an estimate (with the 7-8 tables
// or without, as estimate_sample_seconds) above max_seconds, where 0 is no limit (the sentence
// then gives the estimate). Can throw std::bad_alloc only for the sentence.
std::optional<std::string> sample_refusal(const SampleOptions& options, double max_seconds,
                                          bool with_tables);

// Draws the sample described at the top. Throws std::invalid_argument for a request that can
// never be met (depth outside 0..80, count beyond the boards at that distance, threads < 1);
// does not check the time estimate (see sample_refusal). Throws std::bad_alloc when memory for
// the sample, a round's results or a thread's search runs out, and what on_boards throws.
SampleResult sample_at_distance(const SampleOptions& options);
