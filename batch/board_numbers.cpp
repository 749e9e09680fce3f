#include "batch/board_numbers.h"

#include <algorithm>
#include <cstring>

#include "judge/move_text.h"

namespace {

// Our tile character's value: 0 for the blank, 1..15 for '1'-'9' and 'A'-'F'.
int value_of(char c) {
  return c == '-' ? 0 : c <= '9' ? c - '0' : c - 'A' + 10;
}

char char_of(int value) {
  return "-123456789ABCDEF"[value & 15];
}

}  // namespace

bool parse_numbers_frame(const std::string& name, NumbersFrame* frame) {
  if (name == "blank-first") {
    *frame = NumbersFrame::kBlankFirst;
  } else if (name == "blank-last") {
    *frame = NumbersFrame::kBlankLast;
  } else {
    return false;
  }
  return true;
}

const char* numbers_frame_name(NumbersFrame frame) {
  return frame == NumbersFrame::kBlankFirst ? "blank-first" : "blank-last";
}

NumbersFrame other_frame(NumbersFrame frame) {
  return frame == NumbersFrame::kBlankFirst ? NumbersFrame::kBlankLast : NumbersFrame::kBlankFirst;
}

void tiles_to_numbers(const int* tiles, int squares, NumbersFrame frame, int* numbers) {
  for (int k = 0; k < squares; ++k) {
    if (frame == NumbersFrame::kBlankLast) {
      numbers[k] = tiles[k];
    } else {
      numbers[squares - 1 - k] = tiles[k] == 0 ? 0 : squares - tiles[k];
    }
  }
}

void numbers_to_tiles(const int* numbers, int squares, NumbersFrame frame, int* tiles) {
  // Both maps are their own inverses.
  tiles_to_numbers(numbers, squares, frame, tiles);
}

std::string numbers_goal_text(int squares, NumbersFrame frame) {
  const bool first = frame == NumbersFrame::kBlankFirst;
  if (squares > kWholeGoalSquares) {
    const std::string last = std::to_string(squares - 1);
    return first ? "0 1 2 ... " + last : "1 2 ... " + last + " 0";
  }
  // Appended a piece at a time: GCC 12's -Wrestrict misreads " " + std::to_string(t) at -O3.
  std::string text = first ? "0" : "";
  for (int t = 1; t < squares; ++t) {
    if (t > 1 || first) text += ' ';
    text += std::to_string(t);
  }
  if (!first) text += " 0";
  return text;
}

std::string moves_in_numbers_frame(const std::string& moves, NumbersFrame frame) {
  // A half turn sends every direction to its opposite.
  return frame == NumbersFrame::kBlankLast ? moves : opposite_moves(moves);
}

void board_to_numbers(const char* board, int* numbers, NumbersFrame frame) {
  int tiles[kBoardChars];
  for (int k = 0; k < kBoardChars; ++k)
    tiles[k] = value_of(board[k]);
  tiles_to_numbers(tiles, kBoardChars, frame, numbers);
}

void numbers_to_board(const int* numbers, char* board, NumbersFrame frame) {
  int tiles[kBoardChars];
  numbers_to_tiles(numbers, kBoardChars, frame, tiles);
  for (int k = 0; k < kBoardChars; ++k)
    board[k] = char_of(tiles[k]);
  board[kBoardChars] = '\0';
}

char* write_board_numbers(const char* board, char* out, NumbersFrame frame) {
  int numbers[kBoardChars];
  board_to_numbers(board, numbers, frame);
  // Laid out by hand: --exact writes millions of these.
  char* at = out;
  for (int p = 0; p < kBoardChars; ++p) {
    if (p > 0) *at++ = ' ';
    if (numbers[p] >= 10) *at++ = '1';
    *at++ = static_cast<char>('0' + numbers[p] % 10);
  }
  return at;
}

std::string board_numbers_text(const char* board, NumbersFrame frame) {
  const int squares = static_cast<int>(std::strlen(board));
  if (squares == kBoardChars) {
    char text[kBoardNumbersMaxBytes];
    return std::string(text, write_board_numbers(board, text, frame));
  }
  int tiles[kBoardChars] = {};
  int numbers[kBoardChars] = {};
  for (int k = 0; k < squares && k < kBoardChars; ++k)
    tiles[k] = value_of(board[k]);
  tiles_to_numbers(tiles, std::min(squares, kBoardChars), frame, numbers);
  std::string text;
  for (int k = 0; k < squares && k < kBoardChars; ++k) {
    if (k > 0) text += ' ';
    text += std::to_string(numbers[k]);
  }
  return text;
}
