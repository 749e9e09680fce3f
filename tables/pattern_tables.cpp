/*
 * Holds the fixed splits of the 15 tiles and turns finished group tables into a lower bound on a
 * board's distance. assemble_tables puts the tables in layout order and derives the per-tile
 * lookups from the layout; pattern_bound then reads the tables for a board and again for its
 * mirror image, so the mirror needs no tables of its own.
 */
#include "tables/pattern_tables.h"

#include <algorithm>

#include "engine/board.h"
#include "tables/heuristic.h"

namespace {

// Indexed by the value of PatternSplit, so the rows must keep the enum's order. The order of tiles
// within a group sets the digits of placement_index, so reordering them changes which entry
// belongs to which placement.
constexpr SplitLayout kLayouts[] = {
    {"7-8", 2, {{8, {1, 2, 3, 4, 5, 6, 7, 8}}, {7, {9, 10, 11, 12, 13, 14, 15}}, {0, {}}}},
    {"6-6-3", 3, {{6, {1, 2, 3, 5, 6, 7}}, {6, {9, 10, 11, 13, 14, 15}}, {3, {4, 8, 12}}}},
    {"5-5-5", 3, {{5, {1, 2, 3, 5, 6}}, {5, {4, 7, 8, 11, 12}}, {5, {9, 10, 13, 14, 15}}}},
};

}  // namespace

const SplitLayout& split_layout(PatternSplit split) {
  return kLayouts[static_cast<int>(split)];
}

std::string group_letters(const PatternGroup& group) {
  std::string letters;
  for (int i = 0; i < group.size; ++i)
    letters += tile_char(group.tiles[i]);
  return letters;
}

// Multiplies the squares left free for each tile in turn: size 3 gives 16 * 15 * 14 = 3360.
uint64_t placement_count(int size) {
  uint64_t n = 1;
  for (int i = 0; i < size; ++i)
    n *= static_cast<uint64_t>(16 - i);
  return n;
}

PatternTables assemble_tables(PatternSplit split, std::vector<PatternTable> tables) {
  const SplitLayout& layout = split_layout(split);
  PatternTables result{split, {}, {}, {}, {}, {}, {}, {}, {}};
  for (int g = 0; g < layout.groups; ++g) {
    for (PatternTable& table : tables) {
      if (table.group.size == layout.group[g].size &&
          std::equal(table.group.tiles, table.group.tiles + table.group.size,
                     layout.group[g].tiles)) {
        result.tables.push_back(std::move(table));
        break;
      }
    }
    for (int i = 0; i < layout.group[g].size; ++i) {
      result.group_of[layout.group[g].tiles[i]] = static_cast<uint8_t>(g);
      result.slot_of[layout.group[g].tiles[i]] = static_cast<uint8_t>(i);
      result.weight[g][i] = placement_weight(layout.group[g].size, i);
    }
  }
  // Runs after the loop over all groups because a tile's mirror can lie in another group: in
  // 5-5-5, tile 4 is in group 1, but its mirror, 13, is in group 2 at slot 2.
  for (unsigned t = 1; t < 16; ++t) {
    result.mirror_group_of[t] = result.group_of[mirror_tile(t)];
    result.mirror_slot_of[t] = result.slot_of[mirror_tile(t)];
  }
  // The slot in group g of value t, and a slot past the group's (weight 0) for another value.
  const auto slot_in = [&](int g, unsigned t) {
    return t != 0 && result.group_of[t] == g ? unsigned{result.slot_of[t]} : kMaxGroupTiles;
  };
  for (int g = 0; g < layout.groups; ++g) {
    // One longer than the widest group: the last weight stays 0, so passing a tile of another
    // group, or the blank, changes nothing.
    uint64_t weight[kMaxGroupTiles + 1] = {};
    std::copy(result.weight[g], result.weight[g] + kMaxGroupTiles, weight);
    for (int i = 0; i < layout.group[g].size; ++i) {
      for (unsigned t = 0; t < 16; ++t) {
        const auto slot = static_cast<unsigned>(i);
        result.passing[g][i][t] = passing_change(slot, weight, slot_in(g, t));
        result.mirror_passing[g][i][t] = passing_change(slot, weight, slot_in(g, mirror_tile(t)));
      }
    }
  }
  return result;
}

PackedBoard mirror_board(PackedBoard board) {
  PackedBoard m = 0;
  for (int k = 0; k < 16; ++k)
    m |= PackedBoard{mirror_tile(tile_at(board, k))} << (4 * mirror_square(k));
  return m;
}

namespace {

// Twice the sum of the stored entries of `board` over the split's groups.
int table_excess(const PatternTables& tables, PackedBoard board) {
  // Inverts the board once, so each group tile's square is a lookup instead of a search.
  uint8_t square_of[16];
  for (int k = 0; k < 16; ++k)
    square_of[tile_at(board, k)] = static_cast<uint8_t>(k);
  int sum = 0;
  for (const PatternTable& table : tables.tables) {
    uint8_t square[kMaxGroupTiles];
    for (int i = 0; i < table.group.size; ++i)
      square[i] = square_of[table.group.tiles[i]];
    sum += static_cast<int>(table.excess_half(placement_index(square, table.group.size)));
  }
  return 2 * sum;
}

}  // namespace

int pattern_bound(const PatternTables& tables, PackedBoard board) {
  // Mirroring keeps the Manhattan distance, so it is counted once, outside the maximum.
  return manhattan_distance(board) +
         std::max(table_excess(tables, board), table_excess(tables, mirror_board(board)));
}
