/*
 * Builds the table of shortest distances from the goal, checks one that was loaded, and looks
 * boards up in it. The build is a breadth-first search over board indices with one byte per board:
 * each level scans all the cells for the current distance and marks the unseen neighbours with the
 * next. Threads share the cells and claim them atomically, so each board is counted once. The
 * level sizes become the table's layers, which count_layers recovers from the cells alone.
 */
#include "small/distance_table.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>

namespace {

static_assert(std::endian::native == std::endian::little,
              "cell i is byte i % 8 of word i / 8 from the low end");

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Full;

// The high bit of every byte of `word` that equals `value`, and no other bit.
inline uint64_t bytes_equal(uint64_t word, uint8_t value) {
  // A byte of x is 0 exactly where the bytes match. Adding 0x7F to its low seven bits sets the
  // high bit unless they are 0, and cannot carry into the next byte, as 0x7F + 0x7F = 0xFE. A
  // match gives 0x7F before the inversion and 0x80 after it; a mismatch gives 0xFF, then 0.
  const uint64_t x = word ^ (kLowBits * value);
  return ~(((x & kSevenBits) + kSevenBits) | x | kSevenBits);
}

// Sets cell `index` to `distance` when it is still kUnseen; true when this call set it.
inline bool claim(uint64_t* words, uint64_t index, uint8_t distance) {
  // Works on the whole word because other threads may be setting its other cells; a plain write
  // would lose theirs. Index 13 is word 1, shift 40.
  std::atomic_ref<uint64_t> word(words[index >> 3]);
  const unsigned shift = static_cast<unsigned>(index & 7) * 8;
  uint64_t old = word.load(std::memory_order_relaxed);
  while (((old >> shift) & 0xFF) == kUnseen) {
    const uint64_t next = (old & ~(uint64_t{0xFF} << shift)) | (uint64_t{distance} << shift);
    // On failure old is reloaded, and the loop tests the cell again: it retries if only another
    // cell changed and gives up if this one was taken. Relaxed order is enough, since all claims
    // in a level write the same distance.
    if (word.compare_exchange_weak(old, next, std::memory_order_relaxed)) return true;
  }
  return false;
}

// One level of the search: every cell at `distance` gives its unseen neighbours distance + 1.
// Returns how many cells it set.
uint64_t expand_level(const RankLayout& layout, uint64_t* words, uint8_t distance) {
  const int n = layout.squares;
  const int cols = layout.size.cols;
  const uint64_t word_count = (layout.count + 7) / 8;
  const uint8_t next = static_cast<uint8_t>(distance + 1);
  tbb::enumerable_thread_specific<uint64_t> set_here(0);
  tbb::parallel_for(
      tbb::blocked_range<uint64_t>(0, word_count, 1 << 12),
      [&](const tbb::blocked_range<uint64_t>& range) {
        uint64_t set = 0;
        // All ones matches no real rank, so the first board found is always unranked. Boards of
        // one rank have adjacent indices, so one unranking can serve several.
        uint64_t cached = ~uint64_t{0};  // the sequence rank unranked into `sequence`
        uint8_t sequence[kMaxSmallSquares];
        int cached_parity = 0;
        for (uint64_t w = range.begin(); w != range.end(); ++w) {
          // Other threads may be adding cells to this word, but they write distance + 1, so a
          // slightly old copy still shows every cell of this level.
          const uint64_t word = std::atomic_ref<uint64_t>(words[w]).load(std::memory_order_relaxed);
          uint64_t found = bytes_equal(word, distance);
          while (found != 0) {
            const uint64_t index = w * 8 + static_cast<uint64_t>(std::countr_zero(found) / 8);
            found &= found - 1;
            const uint64_t rank = index / static_cast<uint64_t>(n);
            const int blank = static_cast<int>(index % static_cast<uint64_t>(n));
            const int parity = sequence_parity(layout, blank);
            if (rank != cached) {
              sequence_unrank(layout, static_cast<uint32_t>(rank), parity, sequence);
              cached = rank;
              cached_parity = parity;
            } else if (parity != cached_parity) {
              // The two sequences of one rank differ just in the order of their last two tiles, so
              // a swap replaces a full unranking.
              std::swap(sequence[layout.tiles - 2], sequence[layout.tiles - 1]);
              cached_parity = parity;
            }
            const int col = blank % cols;
            // The column tests stop the blank from wrapping into the next or previous row, where
            // index - 1 and index + 1 are not neighbours.
            if (col > 0) set += claim(words, index - 1, next);
            if (col < cols - 1) set += claim(words, index + 1, next);
            // Up: the tile above (sequence position blank - cols) comes down to the blank's
            // square, the last of the positions blank - cols .. blank - 1; down: the tile below
            // (position blank + cols - 1) goes up to the first of blank .. blank + cols - 1.
            uint8_t moved[kMaxSmallSquares];
            if (blank >= cols) {
              std::copy(sequence, sequence + layout.tiles, moved);
              // With 3 columns and the blank on square 4, positions 1 to 3 go from a b c to b c a,
              // and the blank lands on square 1.
              std::rotate(moved + blank - cols, moved + blank - cols + 1, moved + blank);
              const uint64_t to =
                  uint64_t{sequence_rank(layout, moved)} * static_cast<uint64_t>(n) +
                  static_cast<uint64_t>(blank - cols);
              set += claim(words, to, next);
            }
            if (blank + cols < n) {
              std::copy(sequence, sequence + layout.tiles, moved);
              std::rotate(moved + blank, moved + blank + cols - 1, moved + blank + cols);
              const uint64_t to =
                  uint64_t{sequence_rank(layout, moved)} * static_cast<uint64_t>(n) +
                  static_cast<uint64_t>(blank + cols);
              set += claim(words, to, next);
            }
          }
        }
        set_here.local() += set;
      });
  return set_here.combine([](uint64_t a, uint64_t b) { return a + b; });
}

}  // namespace

uint64_t distance_cell_bytes(BoardSize size) {
  // Rounds up to whole words: 2x2 has 12 boards and takes 16 bytes.
  return (rank_layout(size).count + 7) / 8 * 8;
}

DistanceTable build_distance_table(BoardSize size, BuildProgress* progress) {
  DistanceTable table;
  table.layout = rank_layout(size.canonical() ? size : size.transposed());
  const uint64_t word_count = (table.layout.count + 7) / 8;
  table.cells.resize(word_count);
  uint64_t* words = table.cells.data();
  tbb::parallel_for(tbb::blocked_range<uint64_t>(0, word_count, 1 << 16),
                    [&](const tbb::blocked_range<uint64_t>& range) {
                      std::fill(words + range.begin(), words + range.end(), ~uint64_t{0});
                    });
  // Must follow the fill, which would otherwise erase the search's only starting cell.
  table.bytes()[board_rank(table.layout, goal_board(table.layout.size))] = 0;
  table.layers.push_back(1);
  if (progress != nullptr) progress->settled.store(1);
  // Levels have to run in increasing order, one finished before the next starts: a cell keeps the
  // first distance it gets, and only this order makes that the shortest.
  for (int d = 0;; ++d) {
    if (progress != nullptr) progress->level.store(d + 1);
    const uint64_t set = expand_level(table.layout, words, static_cast<uint8_t>(d));
    // Leaving before the push keeps an empty level out of layers, so its last entry is the count
    // at the greatest distance.
    if (set == 0) break;
    table.layers.push_back(set);
    if (progress != nullptr) progress->settled.fetch_add(set);
  }
  return table;
}

bool count_layers(DistanceTable* table) {
  const uint8_t* bytes = table->bytes();
  const uint64_t count = table->layout.count;
  using Histogram = std::array<uint64_t, 256>;
  tbb::enumerable_thread_specific<Histogram> counts([] { return Histogram{}; });
  // Stops at count rather than at the end of the last word, because the padding bytes still hold
  // the fill value and would be taken for unseen boards.
  tbb::parallel_for(tbb::blocked_range<uint64_t>(0, count, 1 << 16),
                    [&](const tbb::blocked_range<uint64_t>& range) {
                      Histogram& local = counts.local();
                      for (uint64_t i = range.begin(); i != range.end(); ++i)
                        ++local[bytes[i]];
                    });
  Histogram total{};
  for (const Histogram& h : counts)
    for (size_t v = 0; v < total.size(); ++v)
      total[v] += h[v];
  // Cleared before the checks, so a rejected table is left with no layers.
  table->layers.clear();
  if (total[kUnseen] != 0) return false;
  size_t end = 0;
  // The distances in use must run from 0 without a gap. Counts of 1, 2, 0, 4 stop this loop at 2,
  // and the 4 then fails the test below.
  while (end < total.size() && total[end] != 0)
    ++end;
  for (size_t v = end; v < total.size(); ++v)
    if (total[v] != 0) return false;
  // Only the goal is at distance 0, so any other count there rules the cells out.
  if (end == 0 || total[0] != 1) return false;
  table->layers.assign(total.begin(), total.begin() + static_cast<long>(end));
  return true;
}

int table_distance(const DistanceTable& table, const SmallBoard& board) {
  // A 4x3 board is turned to be looked up in the 3x4 table. The board must have the table's size
  // or its transpose, and be solvable, for the index to be its own.
  const SmallBoard& own = board.size == table.layout.size ? board : transpose(board);
  return table.bytes()[board_rank(table.layout, own)];
}
