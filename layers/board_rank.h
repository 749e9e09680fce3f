// A dense number for each board with its blank on a given square: the rank of its tiles'
// arrangement, so that the stored layers need few bits a board (compact_bucket.h).
//
// The 15 tiles, read row by row with the blank's square skipped, are a permutation of 1..15;
// its Lehmer code d_0..d_14 (d_i < 15 - i: how many of the tiles read after the i-th are smaller
// than it) gives the rank sum d_i (14 - i)!, a bijection onto [0, 15!). Among the boards that
// moves reach, those with the blank on one square all have the same permutation parity (a
// horizontal move keeps the reading order, a vertical one moves one tile past three others and
// changes the row), which is the parity of d_0 + ... + d_14; so d_13 follows from the others and
// the rank halved, board_rank, is a bijection of those boards onto [0, kRanksPerSquare).
// rank_code scrambles ranks for the split of a layer into buckets.
//
// Nothing here fails; every function expects a board that moves reach from the goal, with
// its blank on `blank` (or a rank below kRanksPerSquare).
#pragma once

#include <cstdint>

#include "engine/packed_board.h"

namespace layers {

// 15! / 2: the reachable boards with the blank on one square.
inline constexpr uint64_t kRanksPerSquare = 653837184000ull;
// The ranks are below 2^kRankBits.
inline constexpr int kRankBits = 40;
static_assert(kRanksPerSquare <= uint64_t{1} << kRankBits);

// The parity of the tiles' permutation (read with the blank skipped) of every reachable board
// with the blank on `blank`: the goal's is even with the blank on the bottom row, and each
// change of row changes it.
inline constexpr unsigned square_parity(int blank) {
  return static_cast<unsigned>(3 - blank / 4) & 1u;
}

// The rank of `key`, whose blank is at `blank`.
inline constexpr uint64_t board_rank(PackedBoard key, int blank) {
  const int at = 4 * blank;
  const uint64_t low = key & ((uint64_t{1} << at) - 1);
  const uint64_t tiles = low | ((key >> at) >> 4) << at;  // 15 nibbles, the blank left out
  // Nibble k of `smaller` counts the tiles read so far that are below tile k + 1.
  uint64_t smaller = 0;
  uint64_t rank = 0;
#pragma GCC unroll 13
  for (int i = 0; i < 13; ++i) {
    const unsigned k = (static_cast<unsigned>(tiles >> (4 * i)) & 15u) - 1;  // 0..14
    const uint64_t digit = k - ((smaller >> (4 * k)) & 15u);
    smaller += 0x1111111111111110ull << (4 * k);
    rank = rank * static_cast<uint64_t>(15 - i) + digit;
  }
  return rank;
}

// The rank's quotient by this decides the first six digits.
inline constexpr uint64_t kSuffixRanks = 9 * 8 * 7 * 6 * 5 * 4 * 3;

// The board of rank `rank` with the blank at `blank`.
inline constexpr PackedBoard board_of_rank(uint64_t rank, int blank) {
  unsigned digits[13] = {};
  unsigned sum = 0;
  // The quotient by kSuffixRanks (the first six digits) and the remainder (the other seven)
  // are both below 2^32: 32-bit divisions by constants.
  const uint64_t top = rank / kSuffixRanks;
  uint32_t low = static_cast<uint32_t>(rank - top * kSuffixRanks);
#pragma GCC unroll 6
  for (int i = 12; i > 6; --i) {
    const uint32_t radix = static_cast<uint32_t>(15 - i);
    digits[i] = low % radix;
    low /= radix;
  }
  digits[6] = low;
  uint32_t high = static_cast<uint32_t>(top);
#pragma GCC unroll 5
  for (int i = 5; i > 0; --i) {
    const uint32_t radix = static_cast<uint32_t>(15 - i);
    digits[i] = high % radix;
    high /= radix;
  }
  digits[0] = high;
  uint64_t left = 0xFEDCBA987654321ull;  // the tiles not yet placed, smallest first
  uint64_t tiles = 0;
#pragma GCC unroll 13
  for (int i = 0; i < 13; ++i) {
    sum += digits[i];
    const int at = 4 * static_cast<int>(digits[i]);
    tiles |= ((left >> at) & 15u) << (4 * i);
    left = (left & ((uint64_t{1} << at) - 1)) | ((left >> at) >> 4) << at;
  }
  // Two tiles are left: the order whose parity is the square's.
  const bool swap = ((sum ^ square_parity(blank)) & 1u) != 0;
  const uint64_t first = swap ? (left >> 4) & 15u : left & 15u;
  const uint64_t second = swap ? left & 15u : (left >> 4) & 15u;
  tiles |= first << 52 | second << 56;
  const int at = 4 * blank;
  const uint64_t low_tiles = tiles & ((uint64_t{1} << at) - 1);
  return low_tiles | ((tiles >> at) << at) << 4;
}

// The ranks scrambled: a bijection of [0, 2^kRankBits) by an odd multiplier. Boards near the
// goal crowd into few ranges of ranks (their first tiles are mostly home), but spread evenly over
// the top bits of their codes, which split the stored layers into buckets of equal size.
inline constexpr uint64_t kRankMask = (uint64_t{1} << kRankBits) - 1;
inline constexpr uint64_t kRankMultiplier = 0x9E3779B97F4A7C15ull;  // odd
inline constexpr uint64_t kRankInverse = [] {
  uint64_t x = kRankMultiplier;  // Newton's iteration: correct bits double each step
  for (int i = 0; i < 5; ++i)
    x *= 2 - kRankMultiplier * x;
  return x;
}();
static_assert(kRankMultiplier * kRankInverse == 1);

inline constexpr uint64_t rank_code(uint64_t rank) {
  return (rank * kRankMultiplier) & kRankMask;
}
inline constexpr uint64_t code_rank(uint64_t code) {
  return (code * kRankInverse) & kRankMask;
}

}  // namespace layers
