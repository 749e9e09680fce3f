#include "optimal/distance_test.h"

#include "engine/layer_counts.h"
#include "optimal/ida_star.h"
#include "optimal/weighted_dfs.h"

DistanceTest::DistanceTest(const PatternTables* tables, uint64_t max_expansions, int quick_from,
                           uint64_t descent_nodes)
    : tables_(tables),
      quick_from_(quick_from),
      descent_nodes_(descent_nodes),
      search_(tables, max_expansions) {}

bool DistanceTest::at_distance(PackedBoard board, int D) {
  ++counts_.tested;
  // Up to the median most boards are farther than D, which no solution can show: the
  // bounded-cost search would only spend its expansions.
  if (D < 2 || D < quick_from_) {
    ++counts_.passes;
    return is_at_distance(board, D, &counts_.nodes, tables_);
  }
  if (D > kMaxDistance || !packed_is_solvable(board) || D % 2 != solution_parity(board))
    return false;
  switch (weighted_solution_within(board, D - 2, descent_nodes_, &counts_.descent_nodes, tables_)) {
    case WeightedSearch::kFound:
      ++counts_.descended;
      return false;
    case WeightedSearch::kNone:
      break;
    case WeightedSearch::kGaveUp:
      if (search_.solution_within(board, D - 2, &counts_.expansions)) {
        ++counts_.quick;
        return false;
      }
      ++counts_.passes;
      if (has_solution_within(board, D - 2, &counts_.nodes, tables_)) return false;
      break;
  }
  // Nothing within D - 2 moves, so a solution within D has D moves.
  if (search_.solution_within(board, D, &counts_.expansions)) {
    ++counts_.found_at;
    return true;
  }
  return has_solution_within(board, D, &counts_.nodes, tables_);
}

uint64_t DistanceTest::memory_bytes(int D) {
  return D > median_distance() ? BoundedCostSearch::memory_bytes(kDefaultExpansions) : 0;
}
