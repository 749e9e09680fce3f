// The sampler's test of a candidate: is the board's shortest solution exactly D moves? The same
// answer as is_at_distance (optimal/ida_star.h) for every board, in less time far from the goal.
//
// Past the median distance most boards are nearer the goal than D, and is_at_distance settles
// them with a depth-first pass bounded at D - 2 that must run until it happens on a solution.
// Here a bounded-cost search (optimal/bounded_cost_search.h) looks for any solution of at most
// D - 2 moves first: when it walks one, the board is nearer than D and the answer is no. The
// boards it gives up on (most of them near D or at D) go to the depth-first pass bounded at
// D - 2 (has_solution_within), whose answer is final. When that pass finds no solution, the
// board is at D exactly when it has a solution of at most D moves (any such solution then has
// D moves): the bounded-cost search looks for one first, and only when it gives up does a pass
// bounded at D decide. So the searches can only settle what a walked path proves, and the
// passes decide the rest: the answers, and with them the samples, never depend on the search.
//
// Nothing here fails except where marked.
#pragma once

#include <cstdint>

#include "engine/layer_counts.h"
#include "engine/packed_board.h"
#include "optimal/bounded_cost_search.h"

struct PatternTables;

// What the tests of one DistanceTest did, for the profile of a sample.
struct DistanceTestCounts {
  uint64_t tested = 0;      // boards tested
  uint64_t quick = 0;       // ... found nearer than D by the bounded-cost search
  uint64_t passes = 0;      // ... that needed the depth-first pass bounded at D - 2
  uint64_t found_at = 0;    // ... then found at D by the bounded-cost search
  uint64_t expansions = 0;  // boards expanded by the bounded-cost searches
  uint64_t nodes = 0;       // nodes of the depth-first passes (and of is_at_distance)
};

class DistanceTest {
 public:
  // Boards the bounded-cost search expands before it leaves a board to is_at_distance.
  static constexpr uint64_t kDefaultExpansions = 16384;

  // A test under the bound of `tables` (null: Manhattan distance plus linear conflicts), which
  // must outlive it, that tries the bounded-cost search for distances from `quick_from` on (by
  // default those past the median). Takes the search's memory now (bounded_cost_search.h);
  // throws std::bad_alloc when it cannot.
  explicit DistanceTest(const PatternTables* tables, uint64_t max_expansions = kDefaultExpansions,
                        int quick_from = median_distance() + 1);

  // True exactly when is_at_distance(board, D, nullptr, tables) is: the board's shortest
  // solution has D moves.
  bool at_distance(PackedBoard board, int D);

  // The memory a test with the defaults takes for distance D, at its first test at D that
  // needs the bounded-cost search, and keeps (bounded_cost_search.h): 0 up to the median.
  static uint64_t memory_bytes(int D);

  const DistanceTestCounts& counts() const { return counts_; }

 private:
  const PatternTables* tables_;
  int quick_from_;
  BoundedCostSearch search_;
  DistanceTestCounts counts_;
};
