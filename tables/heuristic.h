// The optimal solver's lower bound: Manhattan distance plus linear conflicts.
//
// For each tile, the Manhattan distance counts the rows and columns between its square and its
// goal square. A line (row or column) adds 2 for each tile that must leave it so that the tiles
// whose goal is in that line stand in their goal order: the line's tile count minus its longest
// increasing run of goal positions. Every tile counted that way must step out of the line and
// back, two moves the Manhattan distance does not count, and no move is counted twice because a
// row conflict needs vertical moves and a column conflict horizontal ones. So the bound never
// exceeds the true distance (admissible), and it changes by an odd amount with each move, so it
// has the parity of the distance.
//
// The conflict of a line depends only on its four squares, so it is tabled for every content of
// every line: 8 tables of 65536 bytes, built on first use (thread-safe, a few milliseconds).
// Nothing here fails.
#pragma once

#include <cstdint>

#include "engine/packed_board.h"

// The board with rows and columns exchanged: nibble 4c + r holds the square at row r, column c,
// so that column c is the 16 bits from bit 16c, as row r is in the board itself.
inline constexpr PackedBoard transpose_board(PackedBoard board) {
  PackedBoard t = 0;
  for (int k = 0; k < 16; ++k)
    t |= PackedBoard{tile_at(board, k)} << (4 * ((k % 4) * 4 + k / 4));
  return t;
}

struct HeuristicTables {
  // Moves between square `from` and the goal square of tile t (0 for the blank).
  uint8_t distance[16][16];
  // Twice the tiles to take out of row r, by the row's 16 bits (nibble j = column j).
  uint8_t row_conflict[4][65536];
  // Twice the tiles to take out of column c, by the column's 16 bits of the transposed board.
  uint8_t column_conflict[4][65536];
};

// The tables, built on the first call.
const HeuristicTables& heuristic_tables();

// Manhattan distance of the board.
int manhattan_distance(PackedBoard board);

// The linear conflict term alone (even).
int linear_conflicts(PackedBoard board);

// Manhattan distance plus linear conflicts: a lower bound on the board's shortest solution.
int lower_bound(PackedBoard board);
