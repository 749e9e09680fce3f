// A perfect rank of the solvable boards of a small size: a one-to-one map between them and the
// numbers 0 .. N!/2 - 1, N = R * C.
//
// The index of a board is sequence_rank * N + blank square, where the sequence is the tiles read
// row by row with the blank left out. For each square of the blank exactly half of the (N-1)!
// sequences are solvable, those of one parity: even when C is odd (a move of the blank up or
// down carries a tile past C - 1 others, an even number, and left or right changes nothing);
// when C is even, the parity of the blank's rows from the bottom row (each move up or down flips
// both). The sequence rank is the Lehmer code (digit i: the later tiles smaller than tile i,
// weight (n-1-i)! for n = N-1 tiles) without its last two digits, which the parity fixes; it
// is halved with them, so the ranks of one parity are 0 .. (N-1)!/2 - 1.
//
// Moving the blank left or right keeps the sequence, so those neighbours are index - 1 and
// index + 1; up and down rotate C tiles of the sequence by one.
//
// Nothing here fails; every function expects a solvable board of its layout's size, or an
// index below count.
#pragma once

#include <bit>
#include <cstdint>

#include "small/board_size.h"
#include "small/small_board.h"

struct RankLayout {
  BoardSize size;
  int squares = 0;                             // N
  int tiles = 0;                               // n = N - 1
  uint64_t count = 0;                          // N! / 2, the solvable boards
  uint32_t weight[kMaxSmallSquares - 1] = {};  // (n-1-i)! / 2 for digit i < n - 2, else 0
};

RankLayout rank_layout(BoardSize size);

// The parity a solvable board's sequence has with the blank on `square`.
inline int sequence_parity(const RankLayout& layout, int square) {
  if (layout.size.cols % 2 == 1) return 0;
  return (layout.size.rows - 1 - square / layout.size.cols) & 1;
}

// The rank of `sequence` (the n tile values less one, 0 .. n-1, each once).
inline uint32_t sequence_rank(const RankLayout& layout, const uint8_t* sequence) {
  uint32_t rank = 0;
  unsigned seen = 0;
  for (int i = 0; i + 2 < layout.tiles; ++i) {
    const unsigned a = sequence[i];
    const unsigned digit = a - static_cast<unsigned>(std::popcount(seen & ((1u << a) - 1u)));
    rank += digit * layout.weight[i];
    seen |= 1u << a;
  }
  return rank;
}

// The sequence of `rank` with parity `parity`, written into sequence[0 .. n-1].
inline void sequence_unrank(const RankLayout& layout, uint32_t rank, int parity,
                            uint8_t* sequence) {
  unsigned left = (1u << layout.tiles) - 1u;
  unsigned digits = 0;
  for (int i = 0; i + 2 < layout.tiles; ++i) {
    const uint32_t w = layout.weight[i];
    unsigned digit = rank / w;
    rank -= digit * w;
    digits += digit;
    unsigned pick = left;
    for (; digit > 0; --digit)
      pick &= pick - 1;
    const int a = std::countr_zero(pick);
    sequence[i] = static_cast<uint8_t>(a);
    left &= ~(1u << a);
  }
  const int low = std::countr_zero(left);
  const int high = std::countr_zero(left & (left - 1));
  const bool in_order = ((digits & 1u) == static_cast<unsigned>(parity));
  sequence[layout.tiles - 2] = static_cast<uint8_t>(in_order ? low : high);
  sequence[layout.tiles - 1] = static_cast<uint8_t>(in_order ? high : low);
}

// The index of a solvable board.
uint64_t board_rank(const RankLayout& layout, const SmallBoard& board);

// The board of an index.
SmallBoard board_unrank(const RankLayout& layout, uint64_t index);
