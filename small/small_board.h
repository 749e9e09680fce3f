// A board of a small sliding puzzle (small/board_size.h) and its notation, moves and numeric
// forms.
//
// Notation: R * C characters, row by row from the top: the tiles '1'-'9', 'A' (10) and 'B'
// (11), and '-' for the blank; the goal is the tiles in order with the blank last ("12345678-"
// for 3x3). Moves are named after the blank: U moves it up one row (the tile above slides
// down), then D, L and R, in capitals.
//
// The numeric forms are R * C decimal numbers with 0 for the blank, in the two frames of
// batch/board_numbers.h (blank-first: goal 0 1 ... N-1, the board under a half turn with tile t
// renamed N - t; blank-last: the board read as it stands, goal 1 2 ... N-1 0), whose moves
// moves_in_numbers_frame turns.
//
// Invariant of a SmallBoard made here: tile[0 .. squares-1] holds each of 0 .. squares-1 once
// (0 the blank), the other entries 0.
//
// Nothing here fails; a text that is not a board is refused through the problem it has.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/board_numbers.h"
#include "small/board_size.h"

struct SmallBoard {
  BoardSize size;
  std::array<uint8_t, kMaxSmallSquares> tile{};  // tile[square]: 0 the blank, else 1 .. N-1

  friend bool operator==(const SmallBoard&, const SmallBoard&) = default;
};

// The blank's moves U, D, L, R, in the order the distance table's solutions try them.
inline constexpr char kSmallMoveLetters[] = "UDLR";

SmallBoard goal_board(BoardSize size);

// The square of the blank.
int blank_square(const SmallBoard& board);

// The character of tile value t (0 the blank '-').
char tile_letter(int t);

// The board in the notation above.
std::string board_text(const SmallBoard& board);

// Reads `text` as a board of `size` into *board: "" when it is one, else why not (its length,
// a character that is no tile of the size, a tile or the blank twice, the other parity).
std::string read_board(const std::string& text, BoardSize size, SmallBoard* board);

// Reads the R * C numbers of `numbers` in `frame` (batch/board_numbers.h) into *board, with the
// problem as read_board gives it ("" when it is a board): a count other than R * C, a number out
// of range or given twice, the other parity (naming the goal of the frame, and the other frame
// when it would read the numbers).
std::string read_board_numbers(const std::vector<int>& numbers, BoardSize size, NumbersFrame frame,
                               SmallBoard* board);

// The numbers of `board` in `frame`, separated by single spaces.
std::string board_numbers(const SmallBoard& board, NumbersFrame frame);

// True when moves connect the board with the goal: the parity of the permutation of the
// squares (the blank counted as tile N) is that of the blank's distance from its goal square.
bool is_solvable(const SmallBoard& board);

// Moves the blank by `letter` (U D L R). False, with the board unchanged, for a move that
// takes the blank off the board or a letter that is no move.
bool apply_move(SmallBoard* board, char letter);

// `board` turned on its side onto size.transposed(): the square at row r, column c goes to row
// c, column r, and each tile is renamed after its goal square's image, so that the goal goes
// to the goal. A move of the blank becomes the move across the diagonal (U and L exchanged, D
// and R exchanged), so the distance is kept.
SmallBoard transpose(const SmallBoard& board);

// The Manhattan distance: each tile's rows and columns from its goal square, summed.
int manhattan_distance(const SmallBoard& board);
