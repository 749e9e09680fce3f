// What an exact-layer run needs before it starts: memory and output bytes, from the published
// layer counts (layer_counts.h).
//
// Nothing here fails.
#pragma once

#include <cstdint>

namespace layers {

struct ExactCost {
  uint64_t memory_bytes;  // peak memory of the search, the text buffer and the sample
  uint64_t output_bytes;  // bytes of the records written
};

// The cost of writing layer `depth` (0..80) whole (sample == 0) or a sample of `sample` boards,
// on `threads` threads. Saturates instead of overflowing.
ExactCost exact_cost(int depth, uint64_t sample, int threads);

// The scratch memory of `threads` threads of a search to `depth` (part of exact_cost): the
// neighbours of one source bucket, a group being sorted and the groups waiting to go out.
uint64_t search_scratch_bytes(int depth, int threads);

// The record text exact_cost counts for `depth` and `sample` (the largest piece formatted at
// once).
uint64_t search_text_bytes(int depth, uint64_t sample);

// Estimated seconds of the breadth-first search to layer `depth` (0..80) on one thread of the
// machine it was measured on (kLayerModelSecondsPerBoard of budget/figures.h a board of layers
// 0..depth). A model for choosing between methods, not a promise; saturates at infinity.
double search_seconds(int depth);

// Bytes of text formatted at once, at most, before it is written.
uint64_t text_slice_bytes(int depth);

}  // namespace layers
