/*
 * Converts boards from and to text and number lists, and supplies their moves, transposition,
 * parity and Manhattan distance. Both readers fill a local board, check length, range, repeats and
 * parity, and write the caller's board only when all pass. Squares count row by row from 0, so
 * tile t belongs on square t - 1 and the blank on the last one.
 */
#include "small/small_board.h"

#include <cstdlib>

#include "batch/board_numbers.h"

namespace {

// The value of a board character, -1 for one that is no tile or blank.
int letter_value(char c) {
  if (c == '-') return 0;
  if (c >= '1' && c <= '9') return c - '0';
  if (c == 'A' || c == 'B') return c - 'A' + 10;
  return -1;
}

// Every value 0 .. N-1 once in `board`: "" or the problem, naming the tile or the blank.
std::string repeated_value(const SmallBoard& board) {
  // Indexed by tile value, so the values must be range-checked before this call, as read_board
  // does.
  bool seen[kMaxSmallSquares] = {};
  for (int s = 0; s < board.size.squares(); ++s) {
    const int t = board.tile[static_cast<size_t>(s)];
    if (seen[t]) {
      return t == 0 ? std::string("the blank appears twice")
                    : std::string("the tile ") + tile_letter(t) + " appears twice";
    }
    seen[t] = true;
  }
  return "";
}

}  // namespace

SmallBoard goal_board(BoardSize size) {
  SmallBoard board{size, {}};
  // The last square keeps the 0 it was initialized with, which is the blank.
  for (int s = 0; s + 1 < size.squares(); ++s)
    board.tile[static_cast<size_t>(s)] = static_cast<uint8_t>(s + 1);
  return board;
}

int blank_square(const SmallBoard& board) {
  for (int s = 0; s < board.size.squares(); ++s)
    if (board.tile[static_cast<size_t>(s)] == 0) return s;
  // Reached only by a board without a 0. is_solvable and apply_move use the result unchecked, so
  // they need a board that has its blank.
  return -1;
}

char tile_letter(int t) {
  return "-123456789AB"[t];
}

std::string board_text(const SmallBoard& board) {
  std::string text;
  for (int s = 0; s < board.size.squares(); ++s)
    text += tile_letter(board.tile[static_cast<size_t>(s)]);
  return text;
}

std::string read_board(const std::string& text, BoardSize size, SmallBoard* board) {
  const int n = size.squares();
  if (static_cast<int>(text.size()) != n)
    return "a " + size_name(size) + " board has exactly " + std::to_string(n) + " characters";
  SmallBoard read{size, {}};
  for (int s = 0; s < n; ++s) {
    const int t = letter_value(text[static_cast<size_t>(s)]);
    // For 3x3, n is 9: the character '9' is a tile of larger sizes but is refused here, and the
    // message names 1-8.
    if (t < 0 || t >= n)
      return std::string("only the tiles 1-") + tile_letter(n - 1) +
             " and the blank '-' may appear";
    read.tile[static_cast<size_t>(s)] = static_cast<uint8_t>(t);
  }
  // Repeats are ruled out before parity because is_solvable needs a permutation. With n values in
  // range and none repeated, none is missing either.
  if (std::string twice = repeated_value(read); !twice.empty()) return twice;
  if (!is_solvable(read))
    return "no chain of moves connects it with the goal " + board_text(goal_board(size)) +
           " (the other parity)";
  *board = read;
  return "";
}

std::string read_board_numbers(const std::vector<int>& numbers, BoardSize size, NumbersFrame frame,
                               SmallBoard* board) {
  const int n = size.squares();
  if (static_cast<int>(numbers.size()) != n)
    return "a " + size_name(size) + " board has exactly " + std::to_string(n) + " numbers";
  for (const int v : numbers)
    if (v < 0 || v >= n)
      return "the number " + std::to_string(v) + " is not one of 0-" + std::to_string(n - 1);
  int tiles[kMaxSmallSquares] = {}, others[kMaxSmallSquares] = {};
  numbers_to_tiles(numbers.data(), n, frame, tiles);
  numbers_to_tiles(numbers.data(), n, other_frame(frame), others);
  SmallBoard read{size, {}};
  SmallBoard other{size, {}};  // the same numbers read in the other frame
  for (int k = 0; k < n; ++k) {
    read.tile[static_cast<size_t>(k)] = static_cast<uint8_t>(tiles[k]);
    other.tile[static_cast<size_t>(k)] = static_cast<uint8_t>(others[k]);
  }
  bool seen[kMaxSmallSquares] = {};
  // The check runs on the numbers as given, not on the converted tiles, so the message names the
  // number the caller wrote.
  for (const int v : numbers) {  // in range, checked above
    if (seen[v]) return "the number " + std::to_string(v) + " appears twice";
    seen[v] = true;
  }
  if (!is_solvable(read)) {
    std::string why = "no chain of moves connects it with the goal " + numbers_goal_text(n, frame) +
                      " (the other parity)";
    // Range and repeats do not depend on the frame, so parity alone decides whether the other
    // frame would accept these numbers. The hint is left out when it would not.
    if (is_solvable(other))
      why += std::string("; --numbers ") + numbers_frame_name(other_frame(frame)) +
             " reads it, with the goal " + numbers_goal_text(n, other_frame(frame));
    return why;
  }
  *board = read;
  return "";
}

std::string board_numbers(const SmallBoard& board, NumbersFrame frame) {
  const int n = board.size.squares();
  int tiles[kMaxSmallSquares] = {}, numbers[kMaxSmallSquares] = {};
  for (int k = 0; k < n; ++k)
    tiles[k] = board.tile[static_cast<size_t>(k)];
  tiles_to_numbers(tiles, n, frame, numbers);
  std::string text;
  for (int k = 0; k < n; ++k) {
    if (k > 0) text += ' ';
    text += std::to_string(numbers[k]);
  }
  return text;
}

bool is_solvable(const SmallBoard& board) {
  const int n = board.size.squares();
  // The permutation's parity, by its cycles; the blank counts as tile n, whose goal square is
  // n - 1.
  bool seen[kMaxSmallSquares] = {};
  // A cycle of length L takes L - 1 swaps, so a tile already at home adds 0. In 3x3, "1234567-8"
  // has one cycle of length 2, giving 1, and its blank is 1 step from home: solvable. "12345687-"
  // also gives 1, but its blank is 0 steps away: not solvable.
  int transpositions = 0;
  for (int s = 0; s < n; ++s) {
    if (seen[s]) continue;
    int length = 0;
    for (int x = s; !seen[x]; ++length) {
      seen[x] = true;
      const int t = board.tile[static_cast<size_t>(x)];
      x = t == 0 ? n - 1 : t - 1;  // the goal square of what stands on x
    }
    transpositions += length - 1;
  }
  const int blank = blank_square(board);
  const int away = (board.size.rows - 1 - blank / board.size.cols) +
                   (board.size.cols - 1 - blank % board.size.cols);
  // The difference can be negative, and then % 2 may give -1; comparing with 0 is right for either
  // sign.
  return (transpositions - away) % 2 == 0;
}

bool apply_move(SmallBoard* board, char letter) {
  const int cols = board->size.cols;
  const int blank = blank_square(*board);
  const int row = blank / cols;
  const int col = blank % cols;
  int to;
  switch (letter) {
    case 'U':
      if (row == 0) return false;
      to = blank - cols;
      break;
    case 'D':
      if (row == board->size.rows - 1) return false;
      to = blank + cols;
      break;
    case 'L':
      // The column test keeps the blank in its row. In 3x3, a blank on square 3 would otherwise go
      // to square 2, the end of the row above.
      if (col == 0) return false;
      to = blank - 1;
      break;
    case 'R':
      if (col == cols - 1) return false;
      to = blank + 1;
      break;
    default:
      return false;
  }
  // The tile is copied into the blank's square before its own square is cleared; the other order
  // would lose it.
  board->tile[static_cast<size_t>(blank)] = board->tile[static_cast<size_t>(to)];
  board->tile[static_cast<size_t>(to)] = 0;
  return true;
}

SmallBoard transpose(const SmallBoard& board) {
  const BoardSize from = board.size;
  const BoardSize to = from.transposed();
  SmallBoard turned{to, {}};
  for (int r = 0; r < from.rows; ++r) {
    for (int c = 0; c < from.cols; ++c) {
      const int t = board.tile[static_cast<size_t>(r * from.cols + c)];
      // The blank stays 0, as its goal square, the last, maps to the last. From 2x3 to 3x2, tile 2
      // has home 1 (row 0, column 1) and becomes 1 * 2 + 0 + 1 = 3, whose goal is row 1, column 0.
      int renamed = 0;
      if (t != 0) {
        const int home = t - 1;  // tile t's goal square, at row home / cols, column home % cols
        renamed = (home % from.cols) * to.cols + home / from.cols + 1;
      }
      turned.tile[static_cast<size_t>(c * to.cols + r)] = static_cast<uint8_t>(renamed);
    }
  }
  return turned;
}

int manhattan_distance(const SmallBoard& board) {
  const int cols = board.size.cols;
  int sum = 0;
  for (int s = 0; s < board.size.squares(); ++s) {
    const int t = board.tile[static_cast<size_t>(s)];
    // The blank is left out so that the sum never exceeds the moves needed. "1234567-8" is one
    // move from the goal and sums to 1; counting the blank would give 2.
    if (t == 0) continue;
    sum += std::abs(s / cols - (t - 1) / cols) + std::abs(s % cols - (t - 1) % cols);
  }
  return sum;
}
