// A search for ANY solution of at most a given number of moves (bounded-cost search), to prove
// quickly that a board is within that many moves of the goal: a solution of L moves is a path
// to the goal, so the board's shortest solution has at most L moves.
//
// The search is a weighted best-first search: it always expands the board of least g + 1.5 h,
// where g is the moves made to reach it and h its lower bound (the deeper one of two alike),
// so that it heads for the goal rather than for a shortest path; a board whose g + h exceeds
// the limit cannot lie on a solution within it and is dropped; a board met again by a longer
// path is dropped, and by a shorter one taken up again. Far below the limit it runs almost
// straight to the goal (a few hundred boards for a board at 56 moves and a limit of 68, where a
// depth-first pass bounded at 68 takes some 15 000 nodes); close to the limit it grows like A*,
// so it gives up after a fixed number of expansions and leaves the board to the exact passes
// of optimal/ida_star.h.
//
// The lower bound is that of the solver: the additive pattern tables on the board and its
// mirror image when given, else Manhattan distance plus linear conflicts, with the same
// correction along the path (a board's bound is never below its parent's less one). Since a
// solution is only ever reported when a path of at most max_moves moves to the goal has been
// walked, the answer "found" is always true of the board, whatever the bound.
//
// Invariants of a search in progress: every board in the open heap has g + h <= max_moves; the
// seen table holds, for each board generated, the fewest moves it was reached by; the heap and
// the table hold at most 3 * max_expansions + 2 entries, within what reserve() took.
//
// Nothing here fails except where marked.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/packed_board.h"

struct PatternTables;

class BoundedCostSearch {
 public:
  // A search under the bound of `tables` (null: Manhattan distance plus linear conflicts) that
  // expands at most `max_expansions` boards per call. `tables`, when given, must outlive it.
  BoundedCostSearch(const PatternTables* tables, uint64_t max_expansions);

  // The memory a search takes at its first call that expands anything, and keeps: the seen
  // table and room for the heap, about 150 bytes per expansion allowed.
  static uint64_t memory_bytes(uint64_t max_expansions);

  // True when the search walked a path of at most `max_moves` moves from `board` (solvable,
  // see ida_star.h) to the goal: its shortest solution then has at most max_moves moves. False
  // when it found none within its expansions, or proved that there is none; either way nothing
  // is known beyond it. Adds the boards expanded to *expansions when not null. Allocates
  // nothing but at the first call that needs its memory (memory_bytes), and throws
  // std::bad_alloc then when it cannot have it.
  bool solution_within(PackedBoard board, int max_moves, uint64_t* expansions = nullptr);

 private:
  struct Open {
    PackedBoard board;
    uint8_t g;                // moves from the start
    uint8_t h;                // the lower bound, corrected along the path
    uint8_t md;               // Manhattan distance
    int8_t back;              // the direction that undoes the last move, -1 at the start
    uint8_t entry[3];         // the pattern tables' entries of the board's groups
    uint8_t mirror_entry[3];  // and of its mirror image's
  };
  struct Child {
    Open open;
    uint8_t group;  // the group of the moved tile, and that of its mirror image
    uint8_t mirror_group;
    uint64_t index;  // their placements, fetched while the other children are prepared
    uint64_t mirror_index;
  };

  // The children of `open` but the one it came from, with their moves and Manhattan
  // distances, the placements their bound reads being fetched meanwhile; returns how many.
  int children_of(const Open& open, Child* child) const;
  // Fills in the entries of a child prepared by children_of; returns its bound before the
  // correction along the path.
  int bound_of(Child* child) const;
  // The start of a search from `board`, its entries read from the tables.
  Open start(PackedBoard board) const;
  // Takes the memory of memory_bytes.
  void reserve();
  // The slot of `board` in the seen table, or the free slot where it would go.
  uint64_t slot_of(PackedBoard board) const;
  // True, and `g` recorded, when `board` was not reached before in `g` moves or fewer.
  bool first_or_shorter(PackedBoard board, int g);

  const PatternTables* tables_;
  uint64_t max_expansions_;
  std::vector<Open> heap_;
  std::vector<PackedBoard> seen_key_;  // open addressing; 0 (sixteen blanks) marks a free slot
  std::vector<uint8_t> seen_g_;
  std::vector<uint32_t> used_;  // the slots taken by this call, freed at its end
  uint64_t mask_ = 0;
};
