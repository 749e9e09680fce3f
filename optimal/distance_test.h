// The sampler's test of a candidate: is the board's shortest solution exactly D moves? The same
// answer as is_at_distance (optimal/ida_star.h) for every board, in less time far from the goal.
//
// Past the median distance most boards are nearer the goal than D, and is_at_distance settles
// them with a depth-first pass bounded at D - 2 that must run until it happens on a solution.
// Here two searches for any solution of at most D - 2 moves come first; when one walks such a
// solution, the board is nearer than D and the answer is no. The first is a weighted
// depth-first search (optimal/weighted_dfs.h), which settles nearly every board far nearer than
// D in a hundred or two nodes and takes no memory; it may also prove that there is no such
// solution. On the boards it gives up on, within a fixed number of nodes, a bounded-cost search
// (optimal/bounded_cost_search.h) tries next, and the boards that one gives up on too (most of
// them near D or at D) go to the depth-first pass bounded at D - 2 (has_solution_within), whose
// answer is final. When there is no solution within D - 2, the board is at D exactly when it has
// a solution of at most D moves (any such solution then has D moves): the bounded-cost search
// looks for one first, and only when it gives up does a pass bounded at D decide. So the
// searches can only settle what a walked path or a whole search proves, and the passes decide
// the rest: the answers, and with them the samples, never depend on the searches.
//
// Nothing here fails except where marked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/layer_counts.h"
#include "engine/packed_board.h"
#include "optimal/bounded_cost_search.h"
#include "optimal/weighted_dfs.h"

struct PatternTables;

// What the tests of one DistanceTest did, for the profile of a sample.
struct DistanceTestCounts {
  uint64_t tested = 0;         // boards tested
  uint64_t descended = 0;      // ... found nearer than D by the weighted depth-first search
  uint64_t quick = 0;          // ... found nearer than D by the bounded-cost search after it
  uint64_t passes = 0;         // ... that needed the depth-first pass bounded at D - 2
  uint64_t found_at = 0;       // ... then found at D by the bounded-cost search
  uint64_t descent_nodes = 0;  // nodes of the weighted depth-first searches
  uint64_t expansions = 0;     // boards expanded by the bounded-cost searches
  uint64_t nodes = 0;          // nodes of the depth-first passes (and of is_at_distance)
};

class DistanceTest {
 public:
  // Nodes the weighted depth-first search spends before it leaves a board to the bounded-cost
  // search.
  static constexpr uint64_t kDescentNodes = 2000;
  // Boards the bounded-cost search expands before it leaves a board to is_at_distance.
  static constexpr uint64_t kDefaultExpansions = 16384;

  // A test under the bound of `tables` (null: Manhattan distance plus linear conflicts), which
  // must outlive it, that tries the weighted depth-first search (`descent_nodes` nodes) and the
  // bounded-cost search (`max_expansions` expansions) for distances from `quick_from` on (by
  // default those past the median). Takes their memory at its first test that needs them
  // (memory_bytes).
  explicit DistanceTest(const PatternTables* tables, uint64_t max_expansions = kDefaultExpansions,
                        int quick_from = median_distance() + 1,
                        uint64_t descent_nodes = kDescentNodes);

  // True exactly when is_at_distance(board, D, nullptr, tables) is: the board's shortest
  // solution has D moves. Throws std::bad_alloc when the searches' memory cannot be had.
  bool at_distance(PackedBoard board, int D);

  // at_distance of each of `boards`, into at[i] for boards[i] (`at` has room for them all),
  // with the weighted searches of the boards taking turns on this thread: the same answers, in
  // less time where the bound's reads come from memory (the 7-8 tables). Throws std::bad_alloc
  // when the searches' memory cannot be had.
  void at_distance(std::span<const PackedBoard> boards, int D, std::span<bool> at);

  // The memory a test with the defaults takes for distance D, at its first test at D that
  // needs the quick searches, and keeps (bounded_cost_search.h, weighted_dfs.h): 0 up to the
  // median.
  static uint64_t memory_bytes(int D);

  const DistanceTestCounts& counts() const { return counts_; }

 private:
  const PatternTables* tables_;
  int quick_from_;
  uint64_t descent_nodes_;
  WeightedSearcher descent_;
  BoundedCostSearch search_;
  DistanceTestCounts counts_;
  // The boards of a batch that the weighted searches take, and their answers.
  std::vector<PackedBoard> batch_;
  std::vector<size_t> batch_place_;
  std::vector<WeightedSearch> batch_result_;

  // The answer for a board of D's parity (solvable, D past quick_from) once the weighted
  // search has given `descent`.
  bool after_descent(PackedBoard board, int D, WeightedSearch descent);
};
