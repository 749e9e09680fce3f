// The build of a pattern table (build_pattern_table of tables/pattern_tables.h): a
// breadth-first search over the placements of the group's tiles and the regions of the blank,
// level by level, on the threads of the calling task arena.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <type_traits>

#include "engine/board.h"
#include "tables/heuristic.h"
#include "tables/huge_pages.h"
#include "tables/pattern_tables.h"

namespace {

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

// Bit work on masks of the 16 squares, four or eight squares at a time through small tables.
struct NibbleTables {
  uint8_t count[16];        // the bits set in m
  uint8_t deposit[16][16];  // [m][v]: the low bits of v put on the set bits of m, in order
  uint8_t extract[16][16];  // [m][v]: the bits of v at the set bits of m, packed low
  uint32_t spread[256];     // bit j of a byte as nibble j
  uint8_t byte_count[256];  // the bits set in a byte
  uint8_t select[256][8];   // [m][j]: the position of the j-th set bit of the byte m
};

constexpr NibbleTables make_nibble_tables() {
  NibbleTables t{};
  for (unsigned m = 0; m < 16; ++m) {
    for (unsigned v = 0; v < 16; ++v) {
      unsigned j = 0;
      for (unsigned b = 0; b < 4; ++b) {
        if (((m >> b) & 1u) == 0) continue;
        if ((v >> j) & 1u) t.deposit[m][v] = static_cast<uint8_t>(t.deposit[m][v] | 1u << b);
        if ((v >> b) & 1u) t.extract[m][v] = static_cast<uint8_t>(t.extract[m][v] | 1u << j);
        ++j;
      }
      t.count[m] = static_cast<uint8_t>(j);
    }
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned j = 0;
    for (unsigned b = 0; b < 8; ++b) {
      if (((byte >> b) & 1u) == 0) continue;
      t.spread[byte] |= 1u << (4 * b);
      t.select[byte][j++] = static_cast<uint8_t>(b);
    }
    t.byte_count[byte] = static_cast<uint8_t>(j);
  }
  return t;
}

constexpr NibbleTables kNibbles = make_nibble_tables();

// The squares of `open` that `mask` holds, as bits numbered by their order within `open`.
inline unsigned compress(unsigned mask, unsigned open) {
  unsigned out = 0;
  unsigned at = 0;
  for (int k = 0; k < 16; k += 4) {
    const unsigned m = (open >> k) & 15u;
    out |= unsigned{kNibbles.extract[m][(mask >> k) & 15u]} << at;
    at += kNibbles.count[m];
  }
  return out;
}

// The squares of `open` named by the bits of `compressed` (the inverse of compress).
inline unsigned expand_mask(unsigned compressed, unsigned open) {
  unsigned out = 0;
  for (int k = 0; k < 16; k += 4) {
    const unsigned m = (open >> k) & 15u;
    out |= unsigned{kNibbles.deposit[m][compressed & 15u]} << k;
    compressed >>= kNibbles.count[m];
  }
  return out;
}

// The square of the free square of rank `rank` in `open` (there is one).
inline unsigned select_square(unsigned open, unsigned rank) {
  const unsigned low = open & 255u;
  const unsigned in_low = kNibbles.byte_count[low];
  return rank < in_low ? kNibbles.select[low][rank]
                       : 8u + kNibbles.select[open >> 8][rank - in_low];
}

// Nibble x: the squares of `occupied` before square x.
inline uint64_t squares_before(unsigned occupied) {
  const uint64_t spread =
      kNibbles.spread[occupied & 255u] | uint64_t{kNibbles.spread[occupied >> 8]} << 32;
  return (spread * 0x1111111111111111ull) << 4;  // at most 8 squares: no nibble overflows
}

// The placements of one thread's share of a level, each decoded from its index into the square
// of each group tile (the inverse of placement_index). The digits the placement shares with the
// one decoded before, from the first, keep their squares.
template <int kSize>
class PlacementDecoder {
 public:
  const uint8_t* squares(uint64_t index) {
    unsigned digit[kSize];
    for (int i = kSize - 1; i >= 0; --i) {
      constexpr auto radix = [](int i) { return static_cast<unsigned>(16 - i); };
      digit[i] = static_cast<unsigned>(index % radix(i));
      index /= radix(i);
    }
    int i = 0;
    while (i < known_ && digit[i] == digit_[i])
      ++i;
    for (; i < kSize; ++i) {
      digit_[i] = digit[i];
      const unsigned s = select_square(~used_[i] & kRowBits, digit[i]);
      square_[i] = static_cast<uint8_t>(s);
      used_[i + 1] = used_[i] | 1u << s;
    }
    known_ = kSize;
    return square_;
  }

 private:
  unsigned digit_[kSize] = {};
  unsigned used_[kSize + 1] = {};  // used_[i]: the squares of tiles 0..i-1
  uint8_t square_[kSize] = {};
  int known_ = 0;  // the digits decoded so far
};

int group_manhattan(const PatternGroup& group, const uint8_t* square) {
  const HeuristicTables& t = heuristic_tables();
  int sum = 0;
  for (int i = 0; i < group.size; ++i)
    sum += t.distance[group.tiles[i]][square[i]];
  return sum;
}

// The working state of one build: a breadth-first search over (placement, region of the blank)
// by levels, a level being the moves of group tiles so far.
//  - reached: for each placement, a mask of the squares free of group tiles (16 - size bits,
//    numbered by their order among them) of the regions where the blank has been. A region is
//    marked whole, so an arrival anywhere in a region reached before finds its own square
//    marked.
//  - frontier and next: one bit a placement, set when the placement has a region reached at the
//    level being expanded, or at the next one.
//  - the table's cells, 15 ("not yet") until the placement is first expanded, at the level of
//    its first region, which gives its entry (15 also when the entry saturates; a later
//    expansion then writes the same 15 again).
// Every move of a group tile changes the group's Manhattan distance by one, so all the regions
// of a placement are reached at levels of one parity, that of its Manhattan distance: the
// placements expanded at a level and those written at it are disjoint. A placement is expanded
// by the one thread that owns its 64-placement word of `frontier`, which reads its mask and
// writes its bit and its cell without atomics; the writes to placements of the next level are
// atomic. Expanding a placement expands every region it has, the older ones again: their moves
// lead only to regions reached before, which costs time, never a wrong entry.
template <int kSize>
struct Search {
  using Mask = std::conditional_t<16 - kSize <= 8, uint8_t, uint16_t>;
  const PatternGroup& group;
  uint64_t weight[kSize + 1];  // placement_weight of each digit, and 0 for no tile
  HugeArray<Mask> reached;
  HugeArray<uint64_t> frontier;
  HugeArray<uint64_t> next;
  uint8_t* cells;
};

// What one thread's share of a level did.
struct LevelCount {
  uint64_t settled = 0;  // placements whose entry was set
  uint64_t marked = 0;   // regions reached for the next level
};

// The squares from which the blank can move in direction d (up, down, right, left).
constexpr unsigned kCanMove[4] = {0xFFF0u, 0x0FFFu, 0x7777u, 0xEEEEu};

// Expands placement `index` at `level`: sets its entry when this is its first level, and moves
// each group tile next to one of its regions into it (the blank then stands where the tile
// was), marking the regions the next level reaches.
template <int kSize>
void expand(Search<kSize>& search, uint64_t index, const uint8_t* square, int level,
            LevelCount* count) {
  using S = Search<kSize>;
  // The group slot on each square (kSize where none is).
  uint8_t slot_at[16];
  std::fill(slot_at, slot_at + 16, uint8_t{kSize});
  unsigned occupied = 0;
  for (int i = 0; i < kSize; ++i) {
    slot_at[square[i]] = static_cast<uint8_t>(i);
    occupied |= 1u << square[i];
  }
  const unsigned open = ~occupied & kRowBits;
  const uint64_t before_square = squares_before(occupied);

  uint8_t& cell = search.cells[index >> 1];
  const unsigned shift = (index & 1u) * 4;
  if (((cell >> shift) & 15u) == 15u) {
    const int excess = level - group_manhattan(search.group, square);
    const unsigned value = static_cast<unsigned>(std::min(excess / 2, 15));
    cell = static_cast<uint8_t>((cell & ~(15u << shift)) | (value << shift));
    ++count->settled;
  }

  // Every move first, then the regions they reach: the tests of the masks, which come from all
  // over memory, do not wait on one another, and no branch waits on them.
  using Mask = typename S::Mask;
  struct Move {
    Mask* mask;      // the mask of the placement after
    uint64_t next;   // the placement after
    uint8_t square;  // the square the blank arrives at
    uint8_t tile;    // the square the tile arrives at
    uint16_t bit;    // the bit in the mask of the square the blank arrives at
  };
  Move moves[4 * kSize];  // each group tile moves at most 4 ways
  int n = 0;
  const unsigned blank = expand_mask(search.reached[index], open);
  const auto add = [&]<int kOffset>(std::integral_constant<int, kOffset>, unsigned from) {
    for (unsigned tiles = (kOffset > 0 ? from << kOffset : from >> -kOffset) & occupied; tiles != 0;
         tiles &= tiles - 1) {
      const int s = std::countr_zero(tiles);  // the tile's square; it slides to b
      const int b = s - kOffset;
      const uint64_t next = moved_index(index, search.weight, slot_at[s], s, b,
                                        [&](int x) { return unsigned{slot_at[x]}; });
      // The blank arrives at s, which is numbered among the free squares of the placement
      // after: those before s, but b when b is before s.
      const int rank =
          s - static_cast<int>((before_square >> (4 * s)) & 15u) - (kOffset > 0 ? 1 : 0);
      Mask* mask = &search.reached[next];
      const unsigned bit = 1u << rank;
      moves[n] = Move{mask, next, static_cast<uint8_t>(s), static_cast<uint8_t>(b),
                      static_cast<uint16_t>(bit)};
      n += (std::atomic_ref<Mask>(*mask).load(std::memory_order_relaxed) & bit) == 0;
    }
  };
  add(std::integral_constant<int, -4>{}, blank & kCanMove[0]);
  add(std::integral_constant<int, 4>{}, blank & kCanMove[1]);
  add(std::integral_constant<int, 1>{}, blank & kCanMove[2]);
  add(std::integral_constant<int, -1>{}, blank & kCanMove[3]);

  // The moves to regions not reached when they were tested.
  for (int j = 0; j < n; ++j) {
    const Move& move = moves[j];
    std::atomic_ref<Mask> mask(*move.mask);
    Mask before = mask.load(std::memory_order_relaxed);
    if ((before & move.bit) != 0) continue;  // reached by a move before
    const unsigned next_open = open ^ (1u << move.square) ^ (1u << move.tile);
    const auto region = static_cast<Mask>(compress(flood(1u << move.square, next_open), next_open));
    while ((before & move.bit) == 0 &&
           !mask.compare_exchange_weak(before, static_cast<Mask>(before | region),
                                       std::memory_order_relaxed)) {
    }
    if ((before & move.bit) != 0) continue;  // another thread marked it first
    ++count->marked;
    std::atomic_ref<uint64_t> flags(search.next[move.next >> 6]);
    const uint64_t flag = uint64_t{1} << (move.next & 63u);
    if ((flags.load(std::memory_order_relaxed) & flag) == 0)
      flags.fetch_or(flag, std::memory_order_relaxed);
  }
}

template <int kSize>
void fill_table(PatternTable& table, BuildProgress* progress) {
  using S = Search<kSize>;
  const PatternGroup& group = table.group;
  const uint64_t n = table.entries;
  const uint64_t words = (n + 63) / 64;
  S search{group,
           {},
           HugeArray<typename S::Mask>(n),
           HugeArray<uint64_t>(words),
           HugeArray<uint64_t>(words),
           table.cells.data()};
  for (int i = 0; i < kSize; ++i)
    search.weight[i] = placement_weight(kSize, i);

  uint8_t home[kSize];
  unsigned occupied = 0;
  for (int i = 0; i < kSize; ++i) {
    home[i] = static_cast<uint8_t>(group.tiles[i] - 1);
    occupied |= 1u << home[i];
  }
  const uint64_t goal = placement_index(home, kSize);
  const unsigned open = ~occupied & kRowBits;
  search.reached[goal] = static_cast<typename S::Mask>(compress(flood(1u << 15, open), open));
  search.frontier[goal >> 6] |= uint64_t{1} << (goal & 63u);

  constexpr uint64_t kGrainWords = 64;
  const std::atomic<bool>* cancel = progress != nullptr ? progress->cancel : nullptr;
  const auto cancelled = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  for (int level = 0;; ++level) {
    std::atomic<uint64_t> marked{0};
    tbb::parallel_for(tbb::blocked_range<uint64_t>(0, words, kGrainWords),
                      [&](const tbb::blocked_range<uint64_t>& range) {
                        if (cancelled()) return;
                        LevelCount count;
                        PlacementDecoder<kSize> decoder;
                        for (uint64_t w = range.begin(); w < range.end(); ++w) {
                          uint64_t bits = search.frontier[w];
                          if (bits == 0) continue;
                          search.frontier[w] = 0;
                          for (; bits != 0; bits &= bits - 1) {
                            const uint64_t i =
                                64 * w + static_cast<uint64_t>(std::countr_zero(bits));
                            expand(search, i, decoder.squares(i), level, &count);
                          }
                        }
                        if (count.marked != 0) marked += count.marked;
                        if (progress != nullptr && count.settled != 0)
                          progress->settled += count.settled;
                      });
    if (cancelled()) throw BuildCancelled{};
    swap(search.frontier, search.next);  // the next level's bits; the spent ones are zero
    if (progress != nullptr) progress->level = level + 1;
    if (marked == 0) break;  // a level that reached nothing new leaves no frontier
  }
}

}  // namespace

uint64_t build_work_bytes(int size) {
  const uint64_t n = placement_count(size);
  const uint64_t mask_bytes = 16 - size <= 8 ? 1 : 2;
  const uint64_t words = (n + 63) / 64;
  return huge_block_bytes(n * mask_bytes) + 2 * huge_block_bytes(8 * words);
}

PatternTable build_pattern_table(const PatternGroup& group, BuildProgress* progress) {
  PatternTable table{group, placement_count(group.size), {}};
  table.cells.assign(table_cell_bytes(group.size), 0xFF);
  switch (group.size) {
    case 1:
      fill_table<1>(table, progress);
      break;
    case 2:
      fill_table<2>(table, progress);
      break;
    case 3:
      fill_table<3>(table, progress);
      break;
    case 4:
      fill_table<4>(table, progress);
      break;
    case 5:
      fill_table<5>(table, progress);
      break;
    case 6:
      fill_table<6>(table, progress);
      break;
    case 7:
      fill_table<7>(table, progress);
      break;
    default:
      fill_table<8>(table, progress);
      break;
  }
  return table;
}
