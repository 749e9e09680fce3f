// Additive pattern databases: exact move counts of disjoint groups of tiles.
//
// A group is a set of tiles. Its table holds, for every placement of the group's tiles on the
// 16 squares, the fewest moves OF THOSE TILES that bring them all home while every other tile
// is ignored (its square counts as empty) and the blank goes wherever it can. Because each
// move slides exactly one tile, the tables of disjoint groups add: the sum over a split is a
// lower bound on the board's distance. The blank's square is not part of an entry (an entry is
// the least over the blank's places), so one move may lower the sum by more than one: the
// bound is admissible, not consistent, which is all IDA* needs.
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
#include "tables/huge_pages.h"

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

// The squares set in a 16-bit mask, counted without a call (the build's target has no popcount
// instruction to rely on, and the count is on the paths of the solver and the build).
inline constexpr unsigned count_squares(unsigned mask) {
  mask = mask - ((mask >> 1) & 0x5555u);
  mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
  mask = (mask + (mask >> 4)) & 0x0F0Fu;
  return (mask + (mask >> 8)) & 0x1Fu;
}

// The index of a placement: the mixed-radix number whose digit i is the rank of tile i's square
// among the squares that tiles 0..i-1 leave free. `square[i]` is the square of group tile i.
inline uint64_t placement_index(const uint8_t* square, int size) {
  uint64_t index = 0;
  unsigned used = 0;
  for (int i = 0; i < size; ++i) {
    const unsigned s = square[i];
    index = index * static_cast<unsigned>(16 - i) + (s - count_squares(used & ((1u << s) - 1u)));
    used |= 1u << s;
  }
  return index;
}

// The weight of digit i in the index of a placement of `size` tiles: (16 - i - 1) * ... *
// (16 - size + 1).
inline constexpr uint64_t placement_weight(int size, int i) {
  uint64_t weight = 1;
  for (int j = i + 1; j < size; ++j)
    weight *= static_cast<uint64_t>(16 - j);
  return weight;
}

// What a group tile on one of the three squares between adds to the index change of a column
// move of group tile `slot` (weight[i] = placement_weight(size, i); `other` is the passed
// tile's slot, or a slot past the group's whose weight is 0 where no group tile is): a tile
// before the moving one in the index order takes one off the moving tile's change of 4, one
// after it shifts its own digit by one.
inline uint64_t passing_change(unsigned slot, const uint64_t* weight, unsigned other) {
  return other < slot ? 0 - weight[slot] : weight[other];
}

// The index after group tile `slot` slides from square `from` to the free square `to` next to
// it, from the index before. `slot_at(x)` gives the group slot of the tile on square x, and
// where no tile of the group is, a slot past the group's whose weight is 0. Along a row no
// square lies between, so only the tile's own digit changes, by one; along a column the three
// squares between count (passing_change).
template <typename SlotAt>
inline uint64_t moved_index(uint64_t index, const uint64_t* weight, unsigned slot, int from, int to,
                            SlotAt slot_at) {
  const int step = to - from;
  uint64_t delta = weight[slot];
  if (step == 4 || step == -4) {
    delta *= 4;
    const int low = step > 0 ? from : to;
    for (int x = low + 1; x < low + 4; ++x)
      delta += passing_change(slot, weight, slot_at(x));
  }
  return step > 0 ? index + delta : index - delta;
}

struct PatternTable {
  PatternGroup group;
  uint64_t entries;  // placement_count(group.size)
  TableCells cells;  // (entries + 1) / 2 bytes, two 4-bit entries each

  // The stored entry of placement `index`: half the excess over the Manhattan distance.
  unsigned excess_half(uint64_t index) const {
    return (cells[index >> 1] >> ((index & 1u) * 4)) & 15u;
  }
};

// How a build reports, for progress shown by another thread: the placements whose entry is
// known so far (every placement gets its entry once, so `settled` runs from 0 to the table's
// entries) and the level (moves of the group's tiles) being searched; and how another thread
// stops it: `cancel`, when set and true, ends the build within a share of a level.
struct BuildProgress {
  std::atomic<uint64_t> settled{0};
  std::atomic<int> level{0};
  const std::atomic<bool>* cancel = nullptr;
};

// What build_pattern_table throws when its progress's cancel flag is set: the table is not
// made, and what the build held is given back.
struct BuildCancelled {};

// Builds the table of `group` by a breadth-first search from the goal placement over
// (placement, region of the blank), moves of the blank through squares free of group tiles
// costing nothing and moves of a group tile one, on the threads of the calling task arena (it
// starts none of its own). The table is the same whatever the threads. Throws std::bad_alloc
// when its working memory (build_work_bytes) cannot be had, and BuildCancelled when cancelled.
PatternTable build_pattern_table(const PatternGroup& group, BuildProgress* progress = nullptr);

// The memory the working state of build_pattern_table for a group of `size` tiles takes beside
// the table's own cells, once touched: a mask of the blank's squares reached for each placement
// (1 byte, 2 for fewer than 8 tiles) and two bits a placement for the levels under way, each
// block as huge_block_bytes counts it.
uint64_t build_work_bytes(int size);

// The tables of a split, with what the solver reads on every move.
struct PatternTables {
  PatternSplit split;
  std::vector<PatternTable> tables;  // one per group, in layout order
  uint8_t group_of[16];              // the group of each tile (index 0, the blank, unused)
  uint8_t slot_of[16];               // the tile's position within its group's order
  uint8_t mirror_group_of[16];       // the same for mirror_tile of each tile
  uint8_t mirror_slot_of[16];
  // For the solver's index updates (moved_index, by table): placement_weight of each group's
  // digits, and for each group g, slot i of g and value t on a square of the board, the
  // passing_change of a column move of tile i of g past t, on the board and on its mirror image
  // (where mirror_tile(t) stands on the mirror square).
  uint64_t weight[3][kMaxGroupTiles];
  uint64_t passing[3][kMaxGroupTiles][16];
  uint64_t mirror_passing[3][kMaxGroupTiles][16];
};

// Puts the tables in their layout order and fills the lookups after them. Expects one table per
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
  return (k & 3) << 2 | k >> 2;
}
