// The optimal solver: iterative-deepening A* (IDA*) under a lower bound on the distance: the
// additive pattern tables of tables/pattern_tables.h when the caller has them, else Manhattan
// distance plus linear conflicts (tables/heuristic.h). Both bounds are admissible (never above
// the distance) and have the parity of the distance, so the lengths and answers never depend on
// which is used, only the work does; and since no node of a shortest path is ever cut by an
// admissible bound, the moves of solve_optimal (the first shortest solution in the order of
// the directions) are the same under both.
//
// Each iteration is a depth-first pass that cuts every path whose length plus lower bound
// exceeds the iteration's bound; the next bound is the smallest value cut. Because the lower
// bound never exceeds the true distance, the first pass that reaches the goal does so along a
// shortest solution. The bound keeps its parity from pass to pass, so bounds go up by 2.
//
// The passes allocate nothing (but the tasks of a split pass, has_solution_within): the state
// is passed down the recursion on the stack, the lower bound is updated per move from tables,
// and the path is a fixed array. Different threads may solve at the same time; each call has
// its own state.
//
// Every function expects a board of the 16 distinct values (see board_problem); nothing fails
// except where marked.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/packed_board.h"

struct PatternTables;

// What a long solve shows while it runs: the bound of the pass under way and the nodes of the
// passes so far, refreshed every 4096 nodes, for another thread to read.
struct SolveProgress {
  std::atomic<int> bound{0};
  std::atomic<uint64_t> nodes{0};
};

// Bounds on the work of one call.
struct SolveLimits {
  uint64_t max_nodes = 0;                     // 0: no limit; else stop after this many nodes
  const std::atomic<bool>* cancel = nullptr;  // when set and true, stop (checked every 4096 nodes)
  SolveProgress* progress = nullptr;          // when set, kept up to date
};

struct OptimalSolution {
  int length;         // the number of moves of a shortest solution
  std::string moves;  // one shortest solution, letters U D L R (see optimal/moves.h)
  uint64_t nodes;     // nodes expanded over all iterations
};

// True when moves connect the board with the goal (the same test as board_is_solvable).
bool packed_is_solvable(PackedBoard board);

// The parity (0 or 1) that every solution length of a solvable board has: the parity of the
// blank's Manhattan distance from its goal square.
int solution_parity(PackedBoard board);

// A shortest solution of `board`. Fails with std::nullopt when the board is of the other parity
// (no solution) or when the limits stopped the search first. Can throw std::bad_alloc only when
// building the result string.
// `tables` chooses the bound: null for Manhattan distance plus linear conflicts.
std::optional<OptimalSolution> solve_optimal(PackedBoard board, const SolveLimits& limits = {},
                                             const PatternTables* tables = nullptr);

// True when the board has a solution of at most max_moves moves (0..125), decided by one
// depth-first pass bounded at max_moves: false for a board of the other parity. The pass is
// split at the boards three moves from the start into tasks of the caller's task arena, so that
// its idle threads help while the calling thread does the rest (isolated: the calling thread
// takes no other work of the arena meanwhile); the first solution found stops them all, and the
// answer is the pass's. Adds the nodes expanded to *nodes when `nodes` is not null. Can throw
// std::bad_alloc when TBB cannot allocate the tasks.
bool has_solution_within(PackedBoard board, int max_moves, uint64_t* nodes = nullptr,
                         const PatternTables* tables = nullptr);

// True exactly when the board's shortest solution has D moves: the board is solvable, D has
// the parity of its solutions, the lower bound is at most D, a pass bounded at D reaches the goal
// in exactly D moves and, unless the lower bound is D itself, a pass bounded at D - 2 does not
// reach it. Adds the nodes expanded to *nodes when `nodes` is not null.
bool is_at_distance(PackedBoard board, int D, uint64_t* nodes = nullptr,
                    const PatternTables* tables = nullptr);
