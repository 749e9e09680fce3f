/*
 * Searches the boards reachable from the goal one depth at a time, as strings, and keeps each
 * size's finished result in a cache that later calls return.
 */
#include "plain_bfs.h"

#include <map>
#include <utility>

std::string plain_goal(int rows, int cols) {
  const std::string tiles = "123456789AB";
  return tiles.substr(0, static_cast<size_t>(rows * cols - 1)) + "-";
}

const PlainDistances& plain_distances(int rows, int cols) {
  static std::map<std::pair<int, int>, PlainDistances> cache;
  PlainDistances& d = cache[{rows, cols}];
  // The search pushes the goal's layer first, so empty layers mean this size has not been searched
  // yet.
  if (!d.layers.empty()) return d;
  std::vector<std::string> frontier = {plain_goal(rows, cols)};
  d.distance[frontier[0]] = 0;
  for (int depth = 0; !frontier.empty(); ++depth) {
    d.layers.push_back(frontier.size());
    std::vector<std::string> next;
    for (const std::string& board : frontier) {
      const int blank = static_cast<int>(board.find('-'));
      const int r = blank / cols;
      const int c = blank % cols;
      const int to[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
      for (const auto& square : to) {
        if (square[0] < 0 || square[0] >= rows || square[1] < 0 || square[1] >= cols) continue;
        std::string moved = board;
        std::swap(moved[static_cast<size_t>(blank)],
                  moved[static_cast<size_t>(square[0] * cols + square[1])]);
        // emplace refuses a board already reached, so the first and smallest depth stays and no
        // board enters a frontier twice.
        if (d.distance.emplace(moved, depth + 1).second) next.push_back(std::move(moved));
      }
    }
    frontier = std::move(next);
  }
  return d;
}
