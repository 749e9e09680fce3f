/*
 * Converts between a small board and its index by way of a RankLayout, which is computed once per
 * size and passed to both directions. The blank's square is the remainder modulo N, and the tile
 * sequence supplies the quotient.
 */
#include "small/board_rank.h"

RankLayout rank_layout(BoardSize size) {
  RankLayout layout;
  layout.size = size;
  layout.squares = size.squares();
  layout.tiles = size.tiles();
  uint64_t factorial = 1;  // (n-1-i)! for the digit i of the loop
  for (int i = layout.tiles - 1; i >= 0; --i) {
    // With n = 8 tiles, weight[0] is 7!/2 = 2520. The last two digits keep weight 0, since parity
    // decides them.
    if (i + 2 < layout.tiles) layout.weight[i] = static_cast<uint32_t>(factorial / 2);
    factorial *= static_cast<uint64_t>(layout.tiles - i);
  }
  // The loop leaves factorial at n!, so 3x3 gives 40320 * 9 / 2 = 181440.
  layout.count = factorial * static_cast<uint64_t>(layout.squares) / 2;
  return layout;
}

uint64_t board_rank(const RankLayout& layout, const SmallBoard& board) {
  uint8_t sequence[kMaxSmallSquares];
  int blank = 0;
  int k = 0;
  for (int s = 0; s < layout.squares; ++s) {
    const int t = board.tile[static_cast<size_t>(s)];
    if (t == 0) {
      blank = s;
    } else {
      sequence[k++] = static_cast<uint8_t>(t - 1);
    }
  }
  return uint64_t{sequence_rank(layout, sequence)} * static_cast<uint64_t>(layout.squares) +
         static_cast<uint64_t>(blank);
}

SmallBoard board_unrank(const RankLayout& layout, uint64_t index) {
  const int blank = static_cast<int>(index % static_cast<uint64_t>(layout.squares));
  uint8_t sequence[kMaxSmallSquares];
  // The blank comes first because its square decides the sequence's parity.
  sequence_unrank(layout, static_cast<uint32_t>(index / static_cast<uint64_t>(layout.squares)),
                  sequence_parity(layout, blank), sequence);
  SmallBoard board{layout.size, {}};
  int k = 0;
  for (int s = 0; s < layout.squares; ++s)
    board.tile[static_cast<size_t>(s)] = s == blank ? 0 : static_cast<uint8_t>(sequence[k++] + 1);
  return board;
}
