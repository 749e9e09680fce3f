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
// It stops after max_nodes nodes, so it is a probe: the answers that settle something are
// kFound (a path was walked, whatever the bound) and kNone (an iteration cut nothing by weight,
// so it searched every path within max_moves, as a pass of IDA* bounded at max_moves does, and
// found none). Its path is kept in frames of the searcher's own, taken at its first search and
// kept (memory_bytes), so that several searches can run on one thread at once: a search is run
// a node at a time, and the searches of a batch of boards take turns, kInterleavedSearches at
// a time, each using the time the table reads of another's children take to arrive from
// memory. Every board's answer and nodes are those of its search alone.
//
// A searcher is used by one thread at a time; different searchers may search at once. Nothing
// here fails except where marked; a board must be one of the 16 distinct values (see
// board_problem).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/packed_board.h"

struct PatternTables;
namespace move_bounds {
struct ConflictBound;
struct TableBound;
}  // namespace move_bounds
template <typename Bound>
struct WeightedFrame;

enum class WeightedSearch {
  kFound,   // a solution of at most max_moves moves was walked
  kNone,    // there is none
  kGaveUp,  // max_nodes nodes were spent first: nothing is known
};

// The searches that take turns on one thread.
inline constexpr int kInterleavedSearches = 4;

class WeightedSearcher {
 public:
  // Searches under the bound of `tables` (null: Manhattan distance plus linear conflicts),
  // which must outlive the searcher. Takes no memory yet.
  explicit WeightedSearcher(const PatternTables* tables);
  WeightedSearcher(const WeightedSearcher& other);
  WeightedSearcher(WeightedSearcher&& other) noexcept;
  WeightedSearcher& operator=(const WeightedSearcher&) = delete;
  WeightedSearcher& operator=(WeightedSearcher&&) = delete;
  ~WeightedSearcher();

  // The memory a searcher takes for searches within `max_moves` moves, at its first search,
  // and keeps: the frames of the paths of the searches that take turns, some 21 KB each at 72.
  static uint64_t memory_bytes(int max_moves);

  // Searches `board` for a solution of at most `max_moves` moves (0..125), spending at most
  // `max_nodes` nodes: kNone at once for a board of the other parity or whose bound is above
  // max_moves, or for max_moves outside 0..125. Adds the nodes spent to *nodes when not null.
  // Throws std::bad_alloc when the frames cannot be had.
  WeightedSearch solution_within(PackedBoard board, int max_moves, uint64_t max_nodes,
                                 uint64_t* nodes = nullptr);

  // The same search of each of `boards`, results[i] that of boards[i] (results has room for
  // them all), the searches taking turns; adds the nodes of all to *nodes when not null.
  // Throws std::bad_alloc when the frames cannot be had.
  void solutions_within(std::span<const PackedBoard> boards, int max_moves, uint64_t max_nodes,
                        std::span<WeightedSearch> results, uint64_t* nodes = nullptr);

 private:
  const PatternTables* tables_;
  std::vector<WeightedFrame<move_bounds::TableBound>> table_frames_;
  std::vector<WeightedFrame<move_bounds::ConflictBound>> conflict_frames_;
};
