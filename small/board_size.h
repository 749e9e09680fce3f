// The boards of the small sliding puzzles: R rows and C columns, 2 <= R, C and R * C <= 12, one
// square blank and the other R * C - 1 holding the tiles 1 .. R * C - 1.
//
// Squares are numbered row by row from the top left, 0 .. R * C - 1; the goal holds tile t on
// square t - 1 and the blank on the last square. The twelve sizes served are 2x2, 2x3, 3x2,
// 2x4, 4x2, 2x5, 5x2, 2x6, 6x2, 3x3, 3x4 and 4x3 (4x4 is the 15-puzzle of the rest of the
// toolkit, outside this subsystem).
//
// Nothing here fails.
#pragma once

#include <string>

// The most squares of a small board.
inline constexpr int kMaxSmallSquares = 12;

struct BoardSize {
  int rows = 0;
  int cols = 0;

  constexpr int squares() const { return rows * cols; }
  constexpr int tiles() const { return rows * cols - 1; }
  // The same board turned on its side: rows and columns exchanged.
  constexpr BoardSize transposed() const { return BoardSize{cols, rows}; }
  // True when no more rows than columns: the size whose distance table serves both it and its
  // transpose (small/distance_table.h).
  constexpr bool canonical() const { return rows <= cols; }
  friend constexpr bool operator==(BoardSize, BoardSize) = default;
};

// True for one of the twelve sizes above.
constexpr bool is_served_size(BoardSize size) {
  return size.rows >= 2 && size.cols >= 2 && size.squares() <= kMaxSmallSquares;
}

// The sizes served, as a message lists them: "2x2, 2x3, 3x2, ..., 3x4 and 4x3".
extern const char kServedSizes[];

// Reads "RxC" (R and C one or two decimal digits) into *size; false for any other text. The
// size read may still be one that is not served (is_served_size).
bool parse_board_size(const std::string& text, BoardSize* size);

// "RxC".
std::string size_name(BoardSize size);
