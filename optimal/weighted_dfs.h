// A depth-first search for ANY solution of at most a given number of moves, weighted towards
// the goal, to prove quickly that a board is within that many moves of it: a solution of L
// moves is a path to the goal, so the board's shortest solution has at most L moves.
//
// The search is iterative deepening on a weighted cost, 4 g + w h, where g is the moves made,
// h the board's lower bound (optimal/move_bounds.h, updated per move as IDA* updates it) and
// the weight w/4 between 1.25 and 2.25, the larger the more moves there are to spare over the
// start's bound. Two cuts prune a board: g + h above max_moves, through which no solution can
// be short enough, and a weighted cost above the iteration's threshold. The weight lets detours
// grow with the progress made: at w = 7, a move that lowers the bound by one earns room (3)
// towards a later move that raises it (11), so the moves to spare are not spent in the first
// steps, where the subtrees are largest and a depth-first order would search them all. The
// first threshold is the start's weighted cost; each next one is the smallest weighted cost
// cut, and at least 4 more. Children are searched in the order of the bound's key (the
// likeliest nearer first; optimal/move_bounds.h), then of the directions. Far below the limit
// it runs nearly straight to the goal: a board 18-22 moves nearer than the limit takes about
// 200 nodes, a third of the time the bounded-cost search takes (docs/performance.md).
//
// It uses no memory beyond its stack and stops after max_nodes nodes, so it is a probe: the
// answers that settle something are kFound (a path was walked, whatever the bound) and kNone
// (an iteration cut nothing by weight, so it searched every path within max_moves, as a pass
// of IDA* bounded at max_moves does, and found none). Different threads may search at once.
//
// Nothing here fails; the board must be one of the 16 distinct values (see board_problem).
#pragma once

#include <cstdint>

#include "engine/packed_board.h"

struct PatternTables;

enum class WeightedSearch {
  kFound,   // a solution of at most max_moves moves was walked
  kNone,    // there is none
  kGaveUp,  // max_nodes nodes were spent first: nothing is known
};

// Searches `board` for a solution of at most `max_moves` moves (0..125) under the bound of
// `tables` (null: Manhattan distance plus linear conflicts), spending at most `max_nodes`
// nodes; kNone at once for a board of the other parity or whose bound is above max_moves. Adds
// the nodes spent to *nodes when not null.
WeightedSearch weighted_solution_within(PackedBoard board, int max_moves, uint64_t max_nodes,
                                        uint64_t* nodes = nullptr,
                                        const PatternTables* tables = nullptr);
