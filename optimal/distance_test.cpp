#include "optimal/distance_test.h"

#include "engine/layer_counts.h"
#include "optimal/ida_star.h"

DistanceTest::DistanceTest(const PatternTables* tables, uint64_t max_expansions, int quick_from,
                           uint64_t descent_nodes)
    : tables_(tables),
      quick_from_(quick_from),
      descent_nodes_(descent_nodes),
      descent_(tables),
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
  return after_descent(
      board, D, descent_.solution_within(board, D - 2, descent_nodes_, &counts_.descent_nodes));
}

void DistanceTest::at_distance(std::span<const PackedBoard> boards, int D, std::span<bool> at) {
  if (D < 2 || D < quick_from_ || D > kMaxDistance) {
    for (size_t i = 0; i < boards.size(); ++i)
      at[i] = at_distance(boards[i], D);
    return;
  }
  batch_.clear();
  batch_place_.clear();
  for (size_t i = 0; i < boards.size(); ++i) {
    at[i] = false;
    ++counts_.tested;
    if (!packed_is_solvable(boards[i]) || D % 2 != solution_parity(boards[i])) continue;
    batch_.push_back(boards[i]);
    batch_place_.push_back(i);
  }
  batch_result_.resize(batch_.size());
  descent_.solutions_within(batch_, D - 2, descent_nodes_, batch_result_, &counts_.descent_nodes);
  for (size_t k = 0; k < batch_.size(); ++k)
    at[batch_place_[k]] = after_descent(batch_[k], D, batch_result_[k]);
}

bool DistanceTest::after_descent(PackedBoard board, int D, WeightedSearch descent) {
  switch (descent) {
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
  if (D <= median_distance()) return 0;
  // The batch's boards, places and answers: a chunk of the sampler's candidates at most.
  constexpr uint64_t kBatch = 256;
  return BoundedCostSearch::memory_bytes(kDefaultExpansions) +
         WeightedSearcher::memory_bytes(D - 2) +
         kBatch * (sizeof(PackedBoard) + sizeof(size_t) + sizeof(WeightedSearch));
}
