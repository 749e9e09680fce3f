#include "support/reference_bfs.h"

#include <algorithm>

#include "engine/board.h"

namespace {

constexpr int kRadius = 15;

const std::unordered_map<PackedBoard, int>& goal_ball() {
  static const std::unordered_map<PackedBoard, int> ball = boards_within(kGoalKey, kRadius);
  return ball;
}

}  // namespace

std::unordered_map<PackedBoard, int> boards_within(PackedBoard start, int depth) {
  std::unordered_map<PackedBoard, int> seen{{start, 0}};
  std::vector<PackedBoard> layer{start};
  for (int d = 1; d <= depth; ++d) {
    std::vector<PackedBoard> next;
    for (const PackedBoard board : layer) {
      const int blank = blank_position(board);
      for (int dir = 0; dir < 4; ++dir) {
        if ((move_mask[blank] & (1 << dir)) == 0) continue;
        const PackedBoard child = slide_tile(board, blank, blank + move_offset[dir]);
        if (seen.emplace(child, d).second) next.push_back(child);
      }
    }
    layer = std::move(next);
  }
  return seen;
}

const std::vector<std::vector<PackedBoard>>& goal_layers() {
  static const std::vector<std::vector<PackedBoard>> layers = [] {
    std::vector<std::vector<PackedBoard>> by_distance(kRadius + 1);
    for (const auto& [board, d] : goal_ball())
      by_distance[static_cast<size_t>(d)].push_back(board);
    for (auto& layer : by_distance)
      std::sort(layer.begin(), layer.end());
    return by_distance;
  }();
  return layers;
}

int distance_up_to_30(PackedBoard board) {
  const std::unordered_map<PackedBoard, int>& from_goal = goal_ball();
  int best = -1;
  for (const auto& [middle, d] : boards_within(board, kRadius)) {
    const auto it = from_goal.find(middle);
    if (it != from_goal.end() && (best < 0 || d + it->second < best)) best = d + it->second;
  }
  return best;
}
