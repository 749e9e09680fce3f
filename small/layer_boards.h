// The boards of one layer of a distance table (small/distance_table.h): all of them in a fixed
// order, or a uniform sample.
//
// The order of a layer is that of the indices of the canonical size (small/board_rank.h); a
// board of the transposed size comes in the order of its image. A sample of `count` boards is
// drawn without replacement, uniformly among all sets of that many boards of the layer, and
// written in a uniformly random order: selection sampling over the layer in its order (each
// board taken with probability still wanted / still left), then a Fisher-Yates shuffle, both
// from one splitmix64 stream of the seed. It depends on (size, distance, count, seed) alone,
// never on the machine or the threads.
//
// Nothing here fails except where marked; distances and counts are the caller's to check
// against table.layers.
#pragma once

#include <cstdint>
#include <vector>

#include "small/distance_table.h"
#include "small/small_board.h"

// The indices of the cells at `distance` among the indices begin .. end - 1, in order, appended
// to *indices. Throws std::bad_alloc when they cannot be held.
void layer_indices(const DistanceTable& table, int distance, uint64_t begin, uint64_t end,
                   std::vector<uint32_t>* indices);

// The board of `size` (the table's size or its transpose) at `index` of the table.
SmallBoard board_at(const DistanceTable& table, BoardSize size, uint64_t index);

// `count` indices of the layer at `distance` (count at most its boards), drawn as above. Throws
// std::bad_alloc when they cannot be held.
std::vector<uint32_t> sample_layer(const DistanceTable& table, int distance, uint64_t count,
                                   uint64_t seed);
