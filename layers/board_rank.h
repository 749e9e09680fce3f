// A dense number for each board with its blank on a given square: the rank of its tiles'
// arrangement, so that the stored layers need few bits a board (compact_bucket.h).
//
// The 15 tiles, read row by row with the blank's square skipped, are a permutation of 1..15;
// its Lehmer code d_0..d_14 (d_i < 15 - i: how many of the tiles not yet read are smaller than
// the i-th) gives the rank sum d_i (14 - i)!, a bijection onto [0, 15!). Among the boards that
// moves reach, those with the blank on one square all have the same permutation parity (a
// horizontal move keeps the reading order, a vertical one moves one tile past three others and
// changes the row), which is the parity of d_0 + ... + d_14; so d_13 follows from the others and
// the rank halved, board_rank, is a bijection of those boards onto [0, kRanksPerSquare).
//
// Nothing here fails; every function expects a board that moves reach from the goal, with
// its blank on `blank` (or a rank below kRanksPerSquare).
#pragma once

#include <bit>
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

// The first six tiles of the board of a rank, which the rank's quotient by kSuffixRanks alone
// decides: sorted ranks share it in runs, so board_of_rank keeps the last one and decodes only
// the other seven digits while it holds.
inline constexpr uint64_t kSuffixRanks = 9 * 8 * 7 * 6 * 5 * 4 * 3;

struct RankPrefix {
  uint64_t quotient = ~uint64_t{0};  // none yet
  uint64_t tiles = 0;                // the six tiles, nibbles 0..5
  uint64_t left = 0;                 // the other nine, smallest first
  unsigned sum = 0;                  // of the six digits
};

// The board of rank `rank` with the blank at `blank`, using and updating `prefix`.
inline constexpr PackedBoard board_of_rank(uint64_t rank, int blank, RankPrefix& prefix) {
  const uint64_t quotient = rank / kSuffixRanks;
  uint32_t suffix = static_cast<uint32_t>(rank - quotient * kSuffixRanks);
  if (quotient != prefix.quotient) {
    unsigned digits[6] = {};
    uint32_t q = static_cast<uint32_t>(quotient);
    unsigned sum = 0;
#pragma GCC unroll 5
    for (int i = 5; i > 0; --i) {
      const uint32_t radix = static_cast<uint32_t>(15 - i);
      digits[i] = q % radix;
      q /= radix;
      sum += digits[i];
    }
    digits[0] = q;
    sum += q;
    uint64_t left = 0xFEDCBA987654321ull;  // the tiles not yet placed, smallest first
    uint64_t tiles = 0;
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) {
      const int at = 4 * static_cast<int>(digits[i]);
      tiles |= ((left >> at) & 15u) << (4 * i);
      left = (left & ((uint64_t{1} << at) - 1)) | ((left >> at) >> 4) << at;
    }
    prefix = RankPrefix{quotient, tiles, left, sum};
  }
  unsigned digits[13] = {};
  unsigned sum = prefix.sum;
#pragma GCC unroll 6
  for (int i = 12; i > 6; --i) {
    const uint32_t radix = static_cast<uint32_t>(15 - i);
    digits[i] = suffix % radix;
    suffix /= radix;
    sum += digits[i];
  }
  digits[6] = suffix;
  sum += suffix;
  uint64_t left = prefix.left;
  uint64_t tiles = prefix.tiles;
#pragma GCC unroll 7
  for (int i = 6; i < 13; ++i) {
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
  const uint64_t low = tiles & ((uint64_t{1} << at) - 1);
  return low | ((tiles >> at) << at) << 4;
}

// The board of rank `rank` with the blank at `blank`.
inline constexpr PackedBoard board_of_rank(uint64_t rank, int blank) {
  RankPrefix prefix;
  return board_of_rank(rank, blank, prefix);
}

}  // namespace layers
