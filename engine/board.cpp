#include "engine/board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/exit_status.h"
#include "engine/search_context.h"

namespace {

// The position of c in the goal board, or -1 for a character that is not on it.
int goal_index(char c) {
  const char* at = std::strchr(kGoalBoard, c);
  return c != '\0' && at != nullptr ? static_cast<int>(at - kGoalBoard) : -1;
}

}  // namespace

int16_t char_index(const char* board, char c) {
  for (int16_t k = 0; k < kBoardChars && board[k] != '\0'; ++k) {
    if (board[k] == c) return k;
  }
  std::printf("\n** puzzle error ** %s", board);
  std::exit(kExitBoardError);
}

bool make_child(const StateRecord* parent, int blank, int direction) {
  StateRecord& slot = ctx.child_slots[direction];
  if ((move_mask[blank] & (1 << direction)) == 0) {
    slot.g = -1;
    return false;
  }
  std::memcpy(slot.board, parent->board, kBoardSize);
  const int to = blank + move_offset[direction];
  slot.board[blank] = slot.board[to];
  slot.board[to] = '-';
  return true;
}

const char* board_problem(const char* text) {
  if (std::strlen(text) != kBoardChars) return "a board has exactly 16 characters";
  bool present[kBoardChars] = {};
  for (int k = 0; k < kBoardChars; ++k) {
    const int t = goal_index(text[k]);
    if (t < 0) return "only the tiles 1-9, A-F and the blank '-' may appear";
    if (present[t]) return "a tile or the blank appears twice";
    present[t] = true;
  }
  return nullptr;
}

bool board_is_solvable(const char* board) {
  int inversions = 0;
  for (int i = 0; i < kBoardChars; ++i) {
    for (int j = i + 1; j < kBoardChars; ++j) {
      if (goal_index(board[i]) > goal_index(board[j])) ++inversions;
    }
  }
  // Every move changes both the parity of the permutation and the colour of the blank's square.
  const int blank = static_cast<int>(std::strchr(board, '-') - board);
  const int home = goal_index('-');
  const int distance = std::abs(blank / 4 - home / 4) + std::abs(blank % 4 - home % 4);
  return inversions % 2 == distance % 2;
}
