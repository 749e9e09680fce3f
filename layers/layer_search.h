// Breadth-first search of the 15-puzzle by layers: every board at an exact shortest distance D
// from the goal, each once, in a fixed order.
//
// Invariants of the search: layer d holds exactly the boards at distance d. Every move moves
// the blank to a square of the other colour, so all boards of a layer have their blank on
// squares of one colour, the colour alternating with d. Hence the neighbours of layer d lie in
// layers d-1 and d+1 only. Each stored board carries the mask of the directions in which its
// blank moves back to layer d-1 (the moves it was reached by); every other move leads to d+1, so
// layer d+1 is the boards those moves reach, each once, with the masks of the moves that reached
// it, and layer d-1 is not needed. Only layers d and d+1 are held; the requested layer is handed
// out in pieces and never held whole.
//
// A stored layer is held as buckets: one per blank square and top bits of the scrambled rank
// of the board within its square (rank_code, board_rank.h), each coding the rest of the sorted
// codes and the masks, under 3 bytes a board from layer 26 on (compact_bucket.h). Layer d+1 is
// built target square by target square: the moves that bring the blank there are gathered from the
// source buckets, in one pass or, past gather_capacity_for keys, in several over ranges of groups,
// and every group is sorted and coded. The requested layer is gathered the same way but grouped by
// the top bits of mix(key) (board_mix.h) and sorted by it. The work is spread with TBB, in the
// calling arena (so tbb::global_control limits the threads).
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

// The bucket split that suits a search to `depth`: 2^group_bits_for(depth) groups per square,
// enough that the groups of the largest layer are sorted in a core's cache.
int group_bits_for(int depth);

// The keys (8 bytes each) one pass of gathering aims at in a search to `depth`: passes split a
// target square's keys when there are more, in ranges of groups of nearly equal size. With the
// threads' scratch, this is the search's memory beyond its two layers.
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
