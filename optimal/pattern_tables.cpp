#include "optimal/pattern_tables.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

#include "engine/board.h"
#include "optimal/heuristic.h"

namespace {

// Indexed by the value of PatternSplit, so the rows must stay in the enumerators' order.
constexpr SplitLayout kLayouts[] = {
    {"7-8", 2, {{8, {1, 2, 3, 4, 5, 6, 7, 8}}, {7, {9, 10, 11, 12, 13, 14, 15}}, {0, {}}}},
    {"6-6-3", 3, {{6, {1, 2, 3, 5, 6, 7}}, {6, {9, 10, 11, 13, 14, 15}}, {3, {4, 8, 12}}}},
    {"5-5-5", 3, {{5, {1, 2, 3, 5, 6}}, {5, {4, 7, 8, 11, 12}}, {5, {9, 10, 13, 14, 15}}}},
};

// All 16 squares, as a mask.
constexpr unsigned kRowBits = 0xFFFFu;

// The squares reachable from the squares of `from` through the squares of `open`.
inline unsigned flood(unsigned from, unsigned open) {
  unsigned region = from;
  for (;;) {
    const unsigned grown = (region | (region >> 4) | ((region << 4) & kRowBits) |
                            ((region & 0xEEEEu) >> 1) | ((region & 0x7777u) << 1)) &
                           open;
    if (grown == region) return region;
    region = grown;
  }
}

// The placement of `index`: the square of each group tile (the inverse of placement_index).
void placement_squares(uint64_t index, int size, uint8_t* square) {
  unsigned digit[kMaxGroupTiles];
  for (int i = size - 1; i >= 0; --i) {
    const unsigned radix = static_cast<unsigned>(16 - i);
    digit[i] = static_cast<unsigned>(index % radix);
    index /= radix;
  }
  unsigned used = 0;
  for (int i = 0; i < size; ++i) {
    unsigned free = ~used & kRowBits;
    for (unsigned skip = digit[i]; skip > 0; --skip)
      free &= free - 1;  // drop the lowest free square
    const unsigned s = static_cast<unsigned>(std::countr_zero(free));
    square[i] = static_cast<uint8_t>(s);
    used |= 1u << s;
  }
}

int group_manhattan(const PatternGroup& group, const uint8_t* square) {
  const HeuristicTables& t = heuristic_tables();
  int sum = 0;
  for (int i = 0; i < group.size; ++i)
    sum += t.distance[group.tiles[i]][square[i]];
  return sum;
}

// The squares of `open` that `mask` holds, as bits numbered by their order within `open`.
inline unsigned compress(unsigned mask, unsigned open) {
  unsigned out = 0;
  for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
    const unsigned s = static_cast<unsigned>(std::countr_zero(rest));
    out |= 1u << std::popcount(open & ((1u << s) - 1u));
  }
  return out;
}

// The squares of `open` named by the bits of `compressed` (the inverse of compress).
inline unsigned expand_mask(unsigned compressed, unsigned open) {
  unsigned out = 0;
  for (int j = 0; open != 0; open &= open - 1, ++j)
    if ((compressed >> j) & 1u) out |= open & (0u - open);
  return out;
}

// The working state of one build. For each placement, masks of the squares free of group tiles
// where the blank stands, numbered by their order among the free squares (so 16 - size bits):
// the squares reached so far (whole regions: a region is all in or all out), those reached at
// the level being expanded, and those reached at the next one. The current level's masks are
// read and cleared while the next level's are written, so no thread ever sees a region of the
// next level as one of the current.
template <typename Mask>
struct Search {
  const PatternGroup& group;
  std::unique_ptr<Mask[]> reached;
  std::unique_ptr<Mask[]> current;
  std::unique_ptr<Mask[]> next;
  PatternTable* table;
};

// Expands the regions of placement `index` that were reached at `level` (`regions`, squares
// as a 16-bit mask): each group tile next to such a region steps into it, one move, and the
// blank is then where the tile was. Regions not reached before go to the next level, and a
// placement's first region gives its entry. Adds the regions marked for the next level to
// *marked and returns the placements reached for the first time.
template <typename Mask>
uint64_t expand(Search<Mask>& search, const uint8_t* placement, unsigned regions, int level,
                uint64_t* marked) {
  const PatternGroup& group = search.group;
  uint8_t square[kMaxGroupTiles];
  std::copy(placement, placement + group.size, square);
  int8_t slot_at[16];
  std::fill(slot_at, slot_at + 16, int8_t{-1});
  unsigned occupied = 0;
  for (int i = 0; i < group.size; ++i) {
    slot_at[square[i]] = static_cast<int8_t>(i);
    occupied |= 1u << square[i];
  }
  uint64_t fresh = 0;
  for (unsigned rest = regions; rest != 0; rest &= rest - 1) {
    const int b = std::countr_zero(rest);
    for (int d = 0; d < 4; ++d) {
      if ((move_mask[b] & (1 << d)) == 0) continue;
      const int s = b + move_offset[d];
      const int slot = slot_at[s];
      if (slot < 0) continue;
      square[slot] = static_cast<uint8_t>(b);
      const uint64_t next = placement_index(square, group.size);
      const unsigned open = ~(occupied ^ (1u << s) ^ (1u << b)) & kRowBits;
      const Mask region = static_cast<Mask>(compress(flood(1u << s, open), open));
      const Mask before =
          std::atomic_ref<Mask>(search.reached[next]).fetch_or(region, std::memory_order_relaxed);
      if ((before & region) == 0) {
        std::atomic_ref<Mask>(search.next[next]).fetch_or(region, std::memory_order_relaxed);
        ++*marked;
        if (before == 0) {
          const int excess = level + 1 - group_manhattan(group, square);
          const unsigned value = static_cast<unsigned>(std::min(excess / 2, 15));
          std::atomic_ref<uint8_t>(search.table->cells[next >> 1])
              .fetch_or(static_cast<uint8_t>(value << ((next & 1u) * 4)),
                        std::memory_order_relaxed);
          ++fresh;
        }
      }
      square[slot] = static_cast<uint8_t>(s);
    }
  }
  return fresh;
}

template <typename Mask>
void fill_table(PatternTable& table, BuildProgress* progress) {
  const PatternGroup& group = table.group;
  const uint64_t n = table.entries;
  Search<Mask> search{group, std::unique_ptr<Mask[]>(new Mask[n]),
                      std::unique_ptr<Mask[]>(new Mask[n]), std::unique_ptr<Mask[]>(new Mask[n]),
                      &table};
  constexpr uint64_t kGrain = uint64_t{1} << 14;
  tbb::parallel_for(tbb::blocked_range<uint64_t>(0, n, kGrain),
                    [&](const tbb::blocked_range<uint64_t>& range) {
                      const size_t bytes = range.size() * sizeof(Mask);
                      std::memset(&search.reached[range.begin()], 0, bytes);
                      std::memset(&search.current[range.begin()], 0, bytes);
                      std::memset(&search.next[range.begin()], 0, bytes);
                    });

  uint8_t home[kMaxGroupTiles];
  unsigned occupied = 0;
  for (int i = 0; i < group.size; ++i) {
    home[i] = static_cast<uint8_t>(group.tiles[i] - 1);
    occupied |= 1u << home[i];
  }
  const uint64_t goal = placement_index(home, group.size);
  const unsigned open = ~occupied & kRowBits;
  search.reached[goal] = search.current[goal] =
      static_cast<Mask>(compress(flood(1u << 15, open), open));
  uint64_t reached = 1;
  if (progress != nullptr) progress->reached = reached;

  for (int level = 0;; ++level) {
    std::atomic<uint64_t> fresh{0};
    std::atomic<uint64_t> marked{0};
    tbb::parallel_for(
        tbb::blocked_range<uint64_t>(0, n, kGrain), [&](const tbb::blocked_range<uint64_t>& range) {
          uint64_t found = 0;
          uint64_t regions = 0;
          Mask* current = search.current.get();
          for (uint64_t i = range.begin(); i < range.end(); ++i) {
            // Most placements are not on this level: skip a word of them at once.
            if (i % 8 == 0 && i + 8 <= range.end()) {
              uint64_t word[sizeof(Mask)];
              std::memcpy(word, &current[i], sizeof word);
              bool zero = true;
              for (const uint64_t w : word)
                zero = zero && w == 0;
              if (zero) {
                i += 7;
                continue;
              }
            }
            const unsigned compressed = current[i];
            if (compressed == 0) continue;
            current[i] = 0;
            uint8_t square[kMaxGroupTiles];
            placement_squares(i, group.size, square);
            unsigned taken = 0;
            for (int t = 0; t < group.size; ++t)
              taken |= 1u << square[t];
            found +=
                expand(search, square, expand_mask(compressed, ~taken & kRowBits), level, &regions);
          }
          if (found != 0) fresh += found;
          if (regions != 0) marked += regions;
        });
    std::swap(search.current, search.next);  // the next level's masks; the spent ones are zero
    reached += fresh;
    if (progress != nullptr) {
      progress->reached = reached;
      progress->level = level + 1;
    }
    if (marked == 0) break;  // a level that reached nothing new leaves no frontier
  }
}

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

// Ordered placements on 16 squares: size 3 gives 16 * 15 * 14 = 3360, size 0 gives 1.
uint64_t placement_count(int size) {
  uint64_t n = 1;
  for (int i = 0; i < size; ++i)
    n *= static_cast<uint64_t>(16 - i);
  return n;
}

uint64_t build_bytes(int size) {
  const uint64_t n = placement_count(size);
  return table_cell_bytes(size) + n * 3 * (16 - size <= 8 ? 1 : 2);
}

PatternTable build_pattern_table(const PatternGroup& group, BuildProgress* progress) {
  PatternTable table{group, placement_count(group.size), {}};
  table.cells.assign(table_cell_bytes(group.size), 0);
  if (16 - group.size <= 8) {
    fill_table<uint8_t>(table, progress);
  } else {
    fill_table<uint16_t>(table, progress);
  }
  return table;
}

PatternTables assemble_tables(PatternSplit split, std::vector<PatternTable> tables) {
  const SplitLayout& layout = split_layout(split);
  PatternTables result{split, {}, {}, {}};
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
  // Inverts the board; each value 0..15 must occur once, or an entry stays unset.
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
  // Entries are stored halved: 3 and 2 add 10 moves.
  return 2 * sum;
}

}  // namespace

int pattern_bound(const PatternTables& tables, PackedBoard board) {
  return manhattan_distance(board) +
         std::max(table_excess(tables, board), table_excess(tables, mirror_board(board)));
}
