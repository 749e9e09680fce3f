// Boards packed into 64 bits, for the searches that hold millions of boards at once.
//
// Nibble k (bits 4k..4k+3) holds the square at position k: 1..15 for the tiles '1'-'9' and
// 'A'-'F', 0 for the blank. The packing is exact, so two boards are equal exactly when their
// keys are, and keys order boards the same way on every machine.
//
// Nothing here fails; every function expects a board of the 16 distinct characters of the goal
// (see board_problem in engine/board.h) or a key made from one.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/records.h"

using PackedBoard = uint64_t;

// The value of a board character in a nibble ('-' is 0).
inline constexpr unsigned tile_value(char c) {
  return c == '-'   ? 0u
         : c <= '9' ? static_cast<unsigned>(c - '0')
                    : static_cast<unsigned>(c - 'A' + 10);
}

// The board character of a nibble value.
inline constexpr char tile_char(unsigned value) {
  return "-123456789ABCDEF"[value & 15u];
}

inline constexpr PackedBoard pack_board(const char* board) {
  PackedBoard key = 0;
  for (int k = 0; k < kBoardChars; ++k)
    key |= PackedBoard{tile_value(board[k])} << (4 * k);
  return key;
}

// Writes the 16 characters and the terminator into `board` (kBoardSize bytes).
inline constexpr void unpack_board(PackedBoard key, char* board) {
  for (int k = 0; k < kBoardChars; ++k)
    board[k] = tile_char(static_cast<unsigned>(key >> (4 * k)));
  board[kBoardChars] = '\0';
}

inline constexpr PackedBoard kGoalKey = pack_board(kGoalBoard);

// The value at position k.
inline constexpr unsigned tile_at(PackedBoard key, int k) {
  return static_cast<unsigned>(key >> (4 * k)) & 15u;
}

// The blank's position: the one nibble that is 0.
inline constexpr int blank_position(PackedBoard key) {
  // A nibble is zero exactly when none of its four bits is set.
  constexpr PackedBoard kLow = 0x1111111111111111ull;
  PackedBoard any = key | (key >> 1);
  any |= any >> 2;
  const PackedBoard zero_nibbles = ~any & kLow;
  return std::countr_zero(zero_nibbles) / 4;
}

// The board after the blank at `blank` changes places with the tile at `to` (a neighbour).
inline constexpr PackedBoard slide_tile(PackedBoard key, int blank, int to) {
  const PackedBoard tile = (key >> (4 * to)) & 15u;
  return (key & ~(PackedBoard{15} << (4 * to))) | (tile << (4 * blank));
}
