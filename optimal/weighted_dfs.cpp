#include "optimal/weighted_dfs.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "engine/board.h"
#include "optimal/ida_star.h"
#include "optimal/move_bounds.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

namespace {

// The weighted cost of a board g moves from the start with bound h is 4 g + w h, where the
// bound's weight w (in quarters) grows with the moves to spare over the start's bound
// (max_moves - h): with many to spare the search may head straight for the goal, with few it
// must search nearer the shortest paths. The steps are the weights of least work on candidates
// of the sampler past the median under the 7-8 tables (bench/candidate_profile.cpp): 1.25 below
// 12 moves to spare, 1.5 from 12, 1.75 from 22, 2 from 30, 2.25 from 34.
constexpr int kMoveWeight = 4;
struct WeightStep {
  int spare;   // from this many moves to spare
  int weight;  // the bound's weight, in quarters
};
constexpr WeightStep kWeights[] = {{0, 5}, {12, 6}, {22, 7}, {30, 8}, {34, 9}};

int bound_weight(int spare) {
  int weight = kWeights[0].weight;
  for (const WeightStep& step : kWeights)
    if (spare >= step.spare) weight = step.weight;
  return weight;
}

// The least a threshold grows from one iteration to the next.
constexpr int kThresholdStep = 4;
constexpr int kNoCut = std::numeric_limits<int>::max();

template <typename Bound>
class Descent {
 public:
  Descent(const Bound& bound, int max_moves, uint64_t max_nodes)
      : bound_(bound), max_moves_(max_moves), max_nodes_(max_nodes) {}

  WeightedSearch run(PackedBoard board) {
    typename Bound::State state;
    const int h = bound_.start(board, &state);
    if (h > max_moves_) return WeightedSearch::kNone;
    weight_ = bound_weight(max_moves_ - h);
    for (threshold_ = weight_ * h;;) {
      next_threshold_ = kNoCut;
      if (descend(board, blank_position(board), state, h, 0, -1))
        return gave_up_ ? WeightedSearch::kGaveUp : WeightedSearch::kFound;
      if (next_threshold_ == kNoCut) return WeightedSearch::kNone;
      threshold_ = std::max(next_threshold_, threshold_ + kThresholdStep);
    }
  }

  uint64_t nodes() const { return nodes_; }

 private:
  // True when the goal was reached below this board or the nodes ran out (gave_up_ set).
  bool descend(PackedBoard board, int blank, const typename Bound::State& state, int h, int g,
               int back) {
    if (nodes_ == max_nodes_) {
      gave_up_ = true;
      return true;
    }
    ++nodes_;
    if (h == 0) return true;  // the bound is 0 only where every tile is home: the goal
    typename Bound::State next_state[4];
    PackedBoard next_board[4];
    int direction[4];
    int n = 0;
    for (unsigned ways = static_cast<unsigned>(move_mask[blank]) & ~(1u << (back & 7)); ways != 0;
         ways &= ways - 1) {
      const int d = std::countr_zero(ways);
      const int to = blank + move_offset[d];
      next_board[n] = slide_tile(board, blank, to);
      bound_.prepare(state, board, next_board[n], tile_at(board, to), blank, to, d, &next_state[n]);
      direction[n++] = d;
    }
    // Every child's bound, then the children in the order they are searched.
    int next_h[4];
    int key[4];
    int order[4] = {0, 1, 2, 3};
    for (int i = 0; i < n; ++i) {
      next_h[i] = bound_.finish(state, &next_state[i]);
      key[i] = bound_.key(next_state[i]);
    }
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && key[order[j]] < key[order[j - 1]]; --j)
        std::swap(order[j], order[j - 1]);
    for (int k = 0; k < n; ++k) {
      const int i = order[k];
      if (g + 1 + next_h[i] > max_moves_) continue;
      const int weighted = kMoveWeight * (g + 1) + weight_ * next_h[i];
      if (weighted > threshold_) {
        next_threshold_ = std::min(next_threshold_, weighted);
        continue;
      }
      const int d = direction[i];
      if (descend(next_board[i], blank + move_offset[d], next_state[i], next_h[i], g + 1, d ^ 1))
        return true;
    }
    return false;
  }

  const Bound& bound_;
  const int max_moves_;
  const uint64_t max_nodes_;
  int weight_ = 0;
  int threshold_ = 0;
  int next_threshold_ = kNoCut;
  bool gave_up_ = false;
  uint64_t nodes_ = 0;
};

template <typename Bound>
WeightedSearch search_with(const Bound& bound, PackedBoard board, int max_moves, uint64_t max_nodes,
                           uint64_t* nodes) {
  Descent<Bound> descent(bound, max_moves, max_nodes);
  const WeightedSearch result = descent.run(board);
  if (nodes != nullptr) *nodes += descent.nodes();
  return result;
}

}  // namespace

WeightedSearch weighted_solution_within(PackedBoard board, int max_moves, uint64_t max_nodes,
                                        uint64_t* nodes, const PatternTables* tables) {
  if (max_moves < 0 || max_moves > 125 || !packed_is_solvable(board)) return WeightedSearch::kNone;
  if (tables != nullptr)
    return search_with(move_bounds::TableBound{heuristic_tables(), *tables}, board, max_moves,
                       max_nodes, nodes);
  return search_with(move_bounds::ConflictBound{}, board, max_moves, max_nodes, nodes);
}
