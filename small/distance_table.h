// The exact distance of every board of a small size, from one breadth-first search.
//
// A table serves a canonical size (no more rows than columns, small/board_size.h) and its
// transpose: a board of the transpose is looked up as its image (transpose in
// small/small_board.h), which has the same distance. Cell i holds the distance of the board of
// index i (small/board_rank.h), one byte each; the largest distance of any size served is 80
// (2x6), so every board's fits and no cell is kUnseen once the table is built.
//
// Invariants of a DistanceTable: cells hold layout.count bytes (in whole 64-bit words, the bytes
// past count kUnseen); layers[d] is the number of cells holding d, for d = 0 .. diameter,
// every one of them non-zero, and they sum to layout.count.
//
// Nothing here fails except where marked.
#pragma once

#include <cstdint>
#include <vector>

#include "small/board_rank.h"
#include "small/small_board.h"
#include "tables/huge_pages.h"
#include "tables/pattern_tables.h"

// A cell not reached (yet): only seen during a build, and in the bytes past the last board.
inline constexpr uint8_t kUnseen = 0xFF;

// The cells as 64-bit words: a build claims a cell by a compare-and-swap of its word, and every
// other reader sees them as bytes.
using DistanceCells = std::vector<uint64_t, HugePageAllocator<uint64_t>>;

struct DistanceTable {
  RankLayout layout;             // of the canonical size
  DistanceCells cells;           // (count + 7) / 8 words
  std::vector<uint64_t> layers;  // boards at each distance, 0 .. diameter

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(cells.data()); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(cells.data()); }
  int diameter() const { return static_cast<int>(layers.size()) - 1; }
};

// The bytes of a table's cells for `size` (either orientation): N!/2 rounded up to whole words.
uint64_t distance_cell_bytes(BoardSize size);

// Builds the table of the canonical size of `size` by a breadth-first search from the goal, on
// the threads of the calling task arena (it starts none of its own). progress->settled counts
// the boards whose distance is known and progress->level the distance being searched. The table
// is the same whatever the threads. Throws std::bad_alloc when its cells cannot be had.
DistanceTable build_distance_table(BoardSize size, BuildProgress* progress = nullptr);

// Counts the cells of `table` into table->layers (after its cells were read from a file).
// False, with layers empty, when some cell holds no distance the build could have written (a
// kUnseen board, or a distance past a gap): the cells are no table of that size.
bool count_layers(DistanceTable* table);

// The distance of `board`, of the table's size or its transpose.
int table_distance(const DistanceTable& table, const SmallBoard& board);
