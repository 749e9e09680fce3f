// Additive pattern databases: exact move counts of disjoint groups of tiles.
//
// A group is a set of tiles. Its table holds, for every placement of the group's tiles on the
// 16 squares, the fewest moves OF THOSE TILES that bring them all home while every other tile
// is ignored (its square counts as empty) and the blank goes wherever it can. Because each
// move slides exactly one tile, the tables of disjoint groups add: the sum over a split is a
// lower bound on the board's distance. The blank's square is not part of an entry (an entry is
// the least over the blank's places), so one move may lower the sum by more than one: the
// bound is admissible, not consistent; the solver makes up for that along its paths.
//
// Invariants of a PatternTable:
//  - entries == 16 * 15 * ... * (16 - size + 1): one per ordered placement (placement_index);
//  - the entry of a placement is (its table value - the group's Manhattan distance) / 2, a
//    whole number because every move of a group tile changes its Manhattan distance by one;
//    it is stored in 4 bits and saturates at 15, which only lowers the bound;
//  - nibble i is bits 4(i % 2) .. 4(i % 2) + 3 of byte i / 2.
//
// Nothing here fails except where marked.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/packed_board.h"

// The most tiles in a group.
inline constexpr int kMaxGroupTiles = 8;

struct PatternGroup {
  int size;                       // 1..kMaxGroupTiles
  uint8_t tiles[kMaxGroupTiles];  // the tiles 1..15, in the order the index reads them
};

// A split of the 15 tiles into disjoint groups, named after its group sizes.
enum class PatternSplit { k78, k663, k555 };

struct SplitLayout {
  const char* name;  // "7-8", "6-6-3", "5-5-5"
  int groups;
  PatternGroup group[3];
};

// The layout of a split. 7-8: tiles 1-8 (the top two rows) and 9-F; 6-6-3: 1-3 with 5-7,
// 9-B with D-F, and 4, 8, C (the right column); 5-5-5 (small and quick to build, the weakest):
// 1-3 with 5-6, 4 with 7-8 and B-C, 9-A with D-F.
const SplitLayout& split_layout(PatternSplit split);

// The placements of a group: 16! / (16 - size)!.
uint64_t placement_count(int size);

// The bytes of the cells of a group's table: two 4-bit entries a byte.
inline uint64_t table_cell_bytes(int size) {
  return (placement_count(size) + 1) / 2;
}

// The group's tiles as board characters, in index order ("12345678").
std::string group_letters(const PatternGroup& group);

// The index of a placement: the mixed-radix number whose digit i is the rank of tile i's square
// among the squares that tiles 0..i-1 leave free. `square[i]` is the square of group tile i.
inline uint64_t placement_index(const uint8_t* square, int size) {
  uint64_t index = 0;
  unsigned used = 0;
  for (int i = 0; i < size; ++i) {
    const unsigned s = square[i];
    const unsigned below = used & ((1u << s) - 1u);
    index =
        index * static_cast<unsigned>(16 - i) + (s - static_cast<unsigned>(std::popcount(below)));
    used |= 1u << s;
  }
  return index;
}

struct PatternTable {
  PatternGroup group;
  uint64_t entries;            // placement_count(group.size)
  std::vector<uint8_t> cells;  // (entries + 1) / 2 bytes, two 4-bit entries each

  // The stored entry of placement `index`: half the excess over the Manhattan distance.
  unsigned excess_half(uint64_t index) const {
    return (cells[index >> 1] >> ((index & 1u) * 4)) & 15u;
  }
};

// How a build reports: the placements reached so far, for progress shown by another thread.
struct BuildProgress {
  std::atomic<uint64_t> reached{0};
  std::atomic<int> level{0};
};

// Builds the table of `group` by a breadth-first search from the goal placement over
// (placement, region of the blank), moves of the blank through squares free of group tiles
// costing nothing and moves of a group tile one, on the threads of the calling task arena.
// Throws std::bad_alloc when its working memory (build_bytes) cannot be had.
PatternTable build_pattern_table(const PatternGroup& group, BuildProgress* progress = nullptr);

// Peak bytes of build_pattern_table for a group of `size` tiles (the table and 3 bytes of
// working state per placement).
uint64_t build_bytes(int size);

// The tables of a split, with what the solver reads on every move.
struct PatternTables {
  PatternSplit split;
  std::vector<PatternTable> tables;  // one per group, in layout order
  uint8_t group_of[16];              // the group of each tile (index 0, the blank, unused)
  uint8_t slot_of[16];               // the tile's position within its group's order
};

// Puts the tables in their layout order and fills group_of and slot_of. Expects one table per
// group of the split, in any order.
PatternTables assemble_tables(PatternSplit split, std::vector<PatternTable> tables);

// The lower bound of the tables on `board`: the Manhattan distance plus twice the stored
// entries, the larger of the sums of the board itself and of its mirror image across the main
// diagonal (which maps the goal onto itself and so keeps every distance). It is at least the
// Manhattan distance, never above the board's distance, and of the same parity.
int pattern_bound(const PatternTables& tables, PackedBoard board);

// The board mirrored across the main diagonal: the square at row r, column c goes to row c,
// column r, and each tile is renamed after its goal square's mirror, so the goal stays the goal.
PackedBoard mirror_board(PackedBoard board);

// The tile whose goal square is the mirror of tile t's (the blank, 0, stays 0).
inline constexpr unsigned mirror_tile(unsigned t) {
  return t == 0 ? 0u : ((t - 1) % 4) * 4 + (t - 1) / 4 + 1;
}

// The mirror of square k.
inline constexpr int mirror_square(int k) {
  return (k % 4) * 4 + k / 4;
}
