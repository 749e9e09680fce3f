#include "optimal/ida_star.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>

#include "engine/board.h"
#include "engine/layer_counts.h"
#include "optimal/move_bounds.h"
#include "optimal/moves.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

namespace {

// Longer than any shortest solution (80 moves at most), with room for the bound's overshoot.
constexpr int kMaxPath = 128;

using move_bounds::ConflictBound;
using move_bounds::TableBound;

// One search under `Bound`: its limits, counters and the path of the pass under way.
template <typename Bound>
class Pass {
 public:
  Pass(const Bound& bound, const SolveLimits& limits) : bound_(bound), limits_(limits) {}

  enum class Outcome { kFound, kExhausted, kStopped };

  // A depth-first pass from `board` bounded at `bound`. On kFound, length() and path() give the
  // solution; on kExhausted, next_bound() is the smallest cut value (or kMaxPath when none).
  Outcome run(PackedBoard board, int bound) {
    limit_ = std::min(bound, kMaxPath - 1);
    next_bound_ = kMaxPath;
    stopped_ = false;
    if (limits_.progress != nullptr)
      limits_.progress->bound.store(limit_, std::memory_order_relaxed);
    typename Bound::State state;
    const int h = bound_.start(board, &state);
    const bool found = descend(board, blank_position(board), state, h, 0, -1);
    publish();
    if (stopped_) return Outcome::kStopped;
    return found ? Outcome::kFound : Outcome::kExhausted;
  }

  // The same pass over the subtree of a board `g` moves from the start (its state and bound
  // `h` given, `back` the direction that undoes the move into it).
  Outcome run_from(PackedBoard board, const typename Bound::State& state, int h, int g, int back,
                   int bound) {
    limit_ = std::min(bound, kMaxPath - 1);
    next_bound_ = kMaxPath;
    stopped_ = false;
    const bool found = descend(board, blank_position(board), state, h, g, back);
    publish();
    if (stopped_) return Outcome::kStopped;
    return found ? Outcome::kFound : Outcome::kExhausted;
  }

  int length() const { return length_; }
  int next_bound() const { return next_bound_; }
  uint64_t nodes() const { return nodes_; }
  std::string moves() const {
    std::string text(static_cast<size_t>(length_), ' ');
    for (int i = 0; i < length_; ++i)
      text[static_cast<size_t>(i)] = kMoveLetters[path_[i]];
    return text;
  }

 private:
  void publish() const {
    if (limits_.progress != nullptr)
      limits_.progress->nodes.store(nodes_, std::memory_order_relaxed);
  }

  bool stop_requested() const {
    publish();
    if (limits_.max_nodes != 0 && nodes_ >= limits_.max_nodes) return true;
    return limits_.cancel != nullptr && limits_.cancel->load(std::memory_order_relaxed);
  }

  // True when the goal was reached below this node (path_ then holds the moves) or the search
  // was stopped (stopped_ set). `back` is the direction that would undo the last move.
  bool descend(PackedBoard board, int blank, const typename Bound::State& state, int h, int g,
               int back) {
    ++nodes_;
    if ((nodes_ & 4095u) == 0 && stop_requested()) {
      stopped_ = true;
      return true;
    }
    if (h == 0) {  // the bound is 0 only where every tile is home: the goal
      length_ = g;
      return true;
    }
    // Every child is prepared before any is judged, so that what their bounds need from memory
    // arrives meanwhile.
    typename Bound::State next_state[4];
    PackedBoard next_board[4];
    int direction[4];
    int n = 0;
    // The legal directions but the one back (bit 7 stands for none at the root), in order.
    for (unsigned ways = static_cast<unsigned>(move_mask[blank]) & ~(1u << (back & 7)); ways != 0;
         ways &= ways - 1) {
      const int d = std::countr_zero(ways);
      const int to = blank + move_offset[d];
      next_board[n] = slide_tile(board, blank, to);
      bound_.prepare(state, board, next_board[n], tile_at(board, to), blank, to, d, &next_state[n]);
      direction[n++] = d;
    }
    for (int i = 0; i < n; ++i) {
      const int next_h = bound_.finish(state, &next_state[i]);
      const int f = g + 1 + next_h;
      if (f > limit_) {
        next_bound_ = std::min(next_bound_, f);
        continue;
      }
      const int d = direction[i];
      path_[g] = static_cast<uint8_t>(d);
      if (descend(next_board[i], blank + move_offset[d], next_state[i], next_h, g + 1, d ^ 1))
        return true;
    }
    return false;
  }

  const Bound& bound_;
  const SolveLimits& limits_;
  int limit_ = 0;
  int next_bound_ = kMaxPath;
  int length_ = 0;
  bool stopped_ = false;
  uint64_t nodes_ = 0;
  uint8_t path_[kMaxPath] = {};
};

template <typename Bound>
std::optional<OptimalSolution> solve_with(const Bound& bound, PackedBoard board,
                                          const SolveLimits& limits) {
  Pass<Bound> pass(bound, limits);
  typename Bound::State state;
  for (int limit = bound.start(board, &state); limit < kMaxPath;) {
    switch (pass.run(board, limit)) {
      case Pass<Bound>::Outcome::kFound:
        return OptimalSolution{pass.length(), pass.moves(), pass.nodes()};
      case Pass<Bound>::Outcome::kStopped:
        return std::nullopt;
      case Pass<Bound>::Outcome::kExhausted:
        limit = pass.next_bound();
        break;
    }
  }
  return std::nullopt;  // not reached for a solvable board: every one is at most 80 moves away
}

// True when more boards are nearer the goal than D than farther from it (D past the median
// distance, 53 moves).
bool mostly_nearer(int D) {
  return D > median_distance();
}

template <typename Bound>
bool at_distance_with(const Bound& bound, PackedBoard board, int D, uint64_t* nodes) {
  typename Bound::State state;
  const int h = bound.start(board, &state);
  if (h > D) return false;
  const SolveLimits no_limits;
  Pass<Bound> pass(bound, no_limits);
  bool at;
  if (h < D && mostly_nearer(D)) {
    // Far from the goal most boards are nearer than D: a pass within D - 2 that reaches the
    // goal settles them at once.
    at = pass.run(board, D - 2) == Pass<Bound>::Outcome::kExhausted &&
         pass.run(board, D) == Pass<Bound>::Outcome::kFound && pass.length() == D;
  } else {
    // Near the goal most boards are farther than D: a pass within D that finds nothing settles
    // them.
    at = pass.run(board, D) == Pass<Bound>::Outcome::kFound && pass.length() == D;
    if (at && h < D) at = pass.run(board, D - 2) == Pass<Bound>::Outcome::kExhausted;
  }
  if (nodes != nullptr) *nodes += pass.nodes();
  return at;
}

// A pass is split into tasks at the boards this many moves from the start: at most 36 of them.
constexpr int kSplitDepth = 3;
constexpr int kMaxBranches = 36;

// A board kSplitDepth moves from the start, where a task of a split pass begins.
template <typename Bound>
struct Branch {
  PackedBoard board;
  typename Bound::State state;
  int h;
  int back;
};

// Walks the first kSplitDepth moves of a pass bounded at `limit` from a board `g` moves from the
// start, in the pass's order, and lists the boards where they end in branch[0 .. *n); true when
// the goal is met on the way. Counts the boards walked before those in *nodes.
template <typename Bound>
bool branches_of(const Bound& bound, PackedBoard board, const typename Bound::State& state, int h,
                 int g, int back, int limit, Branch<Bound>* branch, int* n, uint64_t* nodes) {
  if (g == kSplitDepth) {
    branch[(*n)++] = Branch<Bound>{board, state, h, back};
    return false;
  }
  ++*nodes;
  if (h == 0) return true;
  const int blank = blank_position(board);
  for (unsigned ways = static_cast<unsigned>(move_mask[blank]) & ~(1u << (back & 7)); ways != 0;
       ways &= ways - 1) {
    const int d = std::countr_zero(ways);
    const int to = blank + move_offset[d];
    const PackedBoard next = slide_tile(board, blank, to);
    typename Bound::State next_state;
    bound.prepare(state, board, next, tile_at(board, to), blank, to, d, &next_state);
    const int next_h = bound.finish(state, &next_state);
    if (g + 1 + next_h > limit) continue;
    if (branches_of(bound, next, next_state, next_h, g + 1, d ^ 1, limit, branch, n, nodes))
      return true;
  }
  return false;
}

// One pass bounded at max_moves, split at the boards kSplitDepth moves from the start into
// tasks of the caller's task arena: the threads of the arena that are idle take some (isolated,
// so that a thread waiting for them takes no other work of the arena), the calling thread does
// the rest, and the first solution found stops them all. The answer is the pass's: there is a
// solution within max_moves exactly when one of the subtrees holds one.
template <typename Bound>
bool within_with(const Bound& bound, PackedBoard board, int max_moves, uint64_t* nodes) {
  typename Bound::State state;
  const int h = bound.start(board, &state);
  uint64_t walked = 0;
  Branch<Bound> branch[kMaxBranches];
  int n = 0;
  bool found =
      h <= max_moves && branches_of(bound, board, state, h, 0, -1, max_moves, branch, &n, &walked);
  std::atomic<bool> stop{found};
  std::atomic<uint64_t> spent{walked};
  if (!found && n > 0) {
    tbb::this_task_arena::isolate([&] {
      tbb::parallel_for(
          tbb::blocked_range<int>(0, n, 1),
          [&](const tbb::blocked_range<int>& range) {
            for (int i = range.begin(); i != range.end(); ++i) {
              if (stop.load(std::memory_order_relaxed)) return;
              SolveLimits limits;
              limits.cancel = &stop;
              Pass<Bound> pass(bound, limits);
              const Branch<Bound>& b = branch[i];
              if (pass.run_from(b.board, b.state, b.h, kSplitDepth, b.back, max_moves) ==
                  Pass<Bound>::Outcome::kFound)
                stop.store(true);
              spent += pass.nodes();
            }
          },
          tbb::simple_partitioner());
    });
    found = stop.load();
  }
  if (nodes != nullptr) *nodes += spent.load();
  return found;
}

}  // namespace

bool packed_is_solvable(PackedBoard board) {
  // Inversions with the blank counted as the largest value, as board_is_solvable counts them.
  int value[16];
  for (int k = 0; k < 16; ++k) {
    const unsigned v = tile_at(board, k);
    value[k] = v == 0 ? 16 : static_cast<int>(v);
  }
  int inversions = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = i + 1; j < 16; ++j)
      if (value[i] > value[j]) ++inversions;
  return inversions % 2 == solution_parity(board);
}

int solution_parity(PackedBoard board) {
  const int blank = blank_position(board);
  return ((3 - blank / 4) + (3 - blank % 4)) % 2;
}

std::optional<OptimalSolution> solve_optimal(PackedBoard board, const SolveLimits& limits,
                                             const PatternTables* tables) {
  if (!packed_is_solvable(board)) return std::nullopt;
  if (tables != nullptr) return solve_with(TableBound{heuristic_tables(), *tables}, board, limits);
  return solve_with(ConflictBound{}, board, limits);
}

bool is_at_distance(PackedBoard board, int D, uint64_t* nodes, const PatternTables* tables) {
  if (D < 0 || D >= kMaxPath - 2 || !packed_is_solvable(board) || D % 2 != solution_parity(board))
    return false;
  if (tables != nullptr)
    return at_distance_with(TableBound{heuristic_tables(), *tables}, board, D, nodes);
  return at_distance_with(ConflictBound{}, board, D, nodes);
}

bool has_solution_within(PackedBoard board, int max_moves, uint64_t* nodes,
                         const PatternTables* tables) {
  if (max_moves < 0 || max_moves >= kMaxPath - 2 || !packed_is_solvable(board)) return false;
  if (tables != nullptr)
    return within_with(TableBound{heuristic_tables(), *tables}, board, max_moves, nodes);
  return within_with(ConflictBound{}, board, max_moves, nodes);
}
