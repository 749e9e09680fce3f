// Breadth-first search of the 15-puzzle by layers: every board at an exact shortest distance D
// from the goal, each once, in a fixed order.
//
// Invariants of the search: layer d holds exactly the boards at distance d. Every move moves
// the blank to a square of the other colour, so all boards of a layer have their blank on
// squares of one colour, the colour alternating with d. Hence the neighbours of layer d lie in
// layers d-1 and d+1 only, and layer d+1 = neighbours(d) minus layer d-1. Only two layers are
// kept; the requested layer is handed out in pieces and never held whole.
//
// A layer is held as buckets: one per blank square and top `group_bits` bits of mix(key) (see
// board_mix.h), each a sorted array of mixed keys. Layer d+1 is built bucket by bucket: the
// neighbours that fall into a bucket are gathered, sorted, deduplicated and the bucket of layer
// d-1 is subtracted, which is then freed. The buckets are processed in parallel with TBB, in
// the calling arena (so tbb::global_control limits the threads).
//
// Order of the boards handed out: by the blank's square (0..15, row by row from the top), then
// by mix(key) ascending. It depends on nothing but the boards, so every run and every thread
// count gives the same order.
//
// Nothing here fails unless marked: search_layer throws when memory runs out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/packed_board.h"

namespace layers {

// A finished layer, for progress reports.
struct LayerDone {
  int depth;
  uint64_t boards;
};

struct LayerSearchHooks {
  // Called with consecutive pieces of layer D, in the order above. The span is valid during the
  // call only. Called from the calling thread, one piece at a time; it may use TBB itself.
  std::function<void(std::span<const PackedBoard>)> piece;
  // Called after each layer 0..D is complete (may be empty).
  std::function<void(const LayerDone&)> layer_done;
};

// The bucket split that suits a search to `depth`: enough buckets that every pass of the
// largest layer gathers into some 64 buckets or more, so that all threads have work.
int group_bits_for(int depth);

// The most neighbour keys gathered at once (8 bytes each) by a search to `depth`; a part of the
// search's memory beyond its two layers.
uint64_t gather_capacity_for(int depth);

// Runs the search from the goal to layer `depth` (0..80) and hands layer `depth` to
// hooks.piece. Throws std::bad_alloc when memory runs out (all memory of the search is freed
// then), and passes on whatever the hooks throw. Returns the number of boards of layer `depth`.
uint64_t search_layer(int depth, const LayerSearchHooks& hooks);

// The same search with at most `gather_capacity` neighbour keys gathered at once (at least 1)
// instead of gather_capacity_for(depth): a small figure splits the gathering into many passes
// at a small depth. The boards and their order do not depend on it.
uint64_t search_layer(int depth, const LayerSearchHooks& hooks, uint64_t gather_capacity);

}  // namespace layers
