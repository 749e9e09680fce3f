// Exact distances for the tests, by plain breadth-first search, independent of the solver, and
// a board's text to name it in a failure.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/packed_board.h"
#include "engine/records.h"

// Every board within `depth` moves of `start`, with its distance from `start`.
std::unordered_map<PackedBoard, int> boards_within(PackedBoard start, int depth);

// The boards of the goal's ball of radius 15, by distance (layer d at index d), built once.
const std::vector<std::vector<PackedBoard>>& goal_layers();

// The exact distance of `board` when it is at most 30 (two searches of radius 15 meeting in
// the middle), else -1.
int distance_up_to_30(PackedBoard board);

// The 16 characters of `board`, as a failing assertion names it.
inline std::string board_text(PackedBoard board) {
  char text[kBoardSize];
  unpack_board(board, text);
  return text;
}
