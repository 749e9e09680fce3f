#include "engine/board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/search_pass.h"
#include "engine/store.h"
#include "run/exit_status.h"

int16_t char_index(const char* board, char c) {
  for (int16_t k = 0; k < kBoardChars && board[k] != '\0'; ++k) {
    if (board[k] == c) return k;
  }
  std::printf("\n** puzzle error ** %s", board);
  std::exit(kExitBoardError);
}

void expand_node(ListCell* parent) {
  const StateRecord* p = parent->state;
  const int b = char_index(p->board, '-');
  const int m = move_mask[b];
  for (int i = 0; i < 4; ++i) {
    StateRecord& slot = ctx.child_slots[i];
    if ((m & (1 << i)) == 0) {
      slot.g = -1;
      continue;
    }
    bump_counter(ctx.moves_considered);
    std::memcpy(slot.board, p->board, kBoardSize);
    const int to = b + move_offset[i];
    slot.board[b] = slot.board[to];
    slot.board[to] = '-';
    if (!is_seen(slot.board)) {
      slot.dad = parent->number;
      register_node(&slot);
    }
  }
}
