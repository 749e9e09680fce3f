// Move sequences of the optimal solver, and their replay.
//
// A sequence is a string of the letters U, D, L and R, one per move, each naming what the BLANK
// does: U moves the blank up one row (the tile above it slides down), D down, L left, R right.
// This is the direction naming of engine/board.h (move_offset: up, down, right, left).
//
// Nothing here fails except where marked.
#pragma once

#include <optional>
#include <string_view>

#include "engine/board.h"
#include "engine/packed_board.h"

// The letter of direction d (0 up, 1 down, 2 right, 3 left, as in move_offset).
inline constexpr char kMoveLetters[4] = {'U', 'D', 'R', 'L'};

// The board after the blank makes one move in direction d (0..3). Expects the move to be legal
// (bit d of move_mask at the blank's position).
inline constexpr PackedBoard apply_move(PackedBoard board, int d) {
  const int blank = blank_position(board);
  return slide_tile(board, blank, blank + move_offset[d]);
}

// The board after every move of `moves`. Fails with std::nullopt when a letter is not one of U,
// D, L, R or when a move would take the blank off the board.
std::optional<PackedBoard> replay_moves(PackedBoard board, std::string_view moves);
