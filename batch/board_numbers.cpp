#include "batch/board_numbers.h"

#include <cstring>

namespace {

// Our tile character's value: 0 for the blank, 1..15 for '1'-'9' and 'A'-'F'.
int value_of(char c) {
  return c == '-' ? 0 : c <= '9' ? c - '0' : c - 'A' + 10;
}

char char_of(int value) {
  return "-123456789ABCDEF"[value & 15];
}

}  // namespace

void board_to_numbers(const char* board, int* numbers) {
  for (int k = 0; k < kBoardChars; ++k) {
    const int value = value_of(board[k]);
    numbers[kBoardChars - 1 - k] = value == 0 ? 0 : 16 - value;
  }
}

void numbers_to_board(const int* numbers, char* board) {
  for (int p = 0; p < kBoardChars; ++p) {
    const int value = numbers[p];
    board[kBoardChars - 1 - p] = char_of(value == 0 ? 0 : 16 - value);
  }
  board[kBoardChars] = '\0';
}

char* write_board_numbers(const char* board, char* out) {
  int numbers[kBoardChars];
  board_to_numbers(board, numbers);
  // Laid out by hand: --exact writes millions of these.
  char* at = out;
  for (int p = 0; p < kBoardChars; ++p) {
    if (p > 0) *at++ = ' ';
    if (numbers[p] >= 10) *at++ = '1';
    *at++ = static_cast<char>('0' + numbers[p] % 10);
  }
  return at;
}

std::string board_numbers_text(const char* board) {
  char text[kBoardNumbersMaxBytes];
  return std::string(text, write_board_numbers(board, text));
}

std::string moves_in_numbers_frame(const std::string& moves) {
  std::string mapped = moves;
  for (char& c : mapped) {
    switch (c) {
      case 'U':
        c = 'D';
        break;
      case 'D':
        c = 'U';
        break;
      case 'L':
        c = 'R';
        break;
      case 'R':
        c = 'L';
        break;
      default:
        break;
    }
  }
  return mapped;
}
