#include "optimal/ida_star.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/board.h"
#include "engine/layer_counts.h"
#include "optimal/moves.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

namespace {

// Longer than any shortest solution (80 moves at most), with room for the bound's overshoot.
constexpr int kMaxPath = 128;

// The nibble index of square k in the transposed board.
constexpr int transposed(int k) {
  return (k % 4) * 4 + k / 4;
}

// Manhattan distance plus linear conflicts, updated per move: only the moved tile's distance
// and the two lines it leaves and enters change.
struct ConflictBound {
  struct State {
    PackedBoard columns;  // the board transposed, for the column conflicts
    int md;
    int lc;
  };
  const HeuristicTables& t = heuristic_tables();

  int start(PackedBoard board, State* s) const {
    *s = State{transpose_board(board), manhattan_distance(board), linear_conflicts(board)};
    return s->md + s->lc;
  }

  // The state after `tile` slides from `to` into the blank at `blank` (direction d of the
  // blank), `board` becoming `next`; finish then gives its bound. Between the two a bound may
  // fetch what it needs from memory while the other children are prepared.
  void prepare(const State& s, PackedBoard board, PackedBoard next, unsigned tile, int blank,
               int to, int d, State* out) const {
    out->md = s.md + t.distance[tile][blank] - t.distance[tile][to];
    out->columns = slide_tile(s.columns, transposed(blank), transposed(to));
    out->lc = s.lc;
    if (d < 2) {  // the tile changes rows; every column keeps its order
      for (const int r : {to / 4, blank / 4}) {
        out->lc += t.row_conflict[r][(next >> (16 * r)) & 0xFFFF] -
                   t.row_conflict[r][(board >> (16 * r)) & 0xFFFF];
      }
    } else {  // the tile changes columns; every row keeps its order
      for (const int c : {to % 4, blank % 4}) {
        out->lc += t.column_conflict[c][(out->columns >> (16 * c)) & 0xFFFF] -
                   t.column_conflict[c][(s.columns >> (16 * c)) & 0xFFFF];
      }
    }
  }
  int finish(const State&, State* out) const { return out->md + out->lc; }
};

// The additive pattern tables on the board and on its mirror image (pattern_bound), updated
// per move: a move changes one group's placement on each side, so one lookup each. The tables
// leave the blank out (an entry is the least over where the blank may be), so a move can lower
// their bound by more than one. IDA* needs nothing more for that: a child is cut when its path
// length plus its own bound passes the limit, and raising a child's bound to its parent's less
// one (pathmax) could never cut it, nor change the next limit, since the parent with its path
// was within the limit.
struct TableBound {
  struct State {
    PackedBoard columns;       // the board transposed: the tiles of the mirror image's rows
    uint32_t index[3];         // the placement of each group on the board
    uint32_t mirror_index[3];  // and on its mirror image
    uint8_t entry[3];          // their stored entries
    uint8_t mirror_entry[3];
    uint8_t group;         // the group of the tile that moved last
    uint8_t mirror_group;  // and of its mirror tile
    int md;
    int sum;         // the stored entries of the board's groups, added
    int mirror_sum;  // and of the mirror image's
  };
  const HeuristicTables& t = heuristic_tables();
  const PatternTables& p;
  const std::array<const uint8_t*, 3> cells = cells_of(p);

  static std::array<const uint8_t*, 3> cells_of(const PatternTables& p) {
    std::array<const uint8_t*, 3> cells{};
    for (size_t g = 0; g < p.tables.size(); ++g)
      cells[g] = p.tables[g].cells.data();
    return cells;
  }
  unsigned entry(unsigned g, uint32_t index) const {
    return (cells[g][index >> 1] >> ((index & 1u) * 4)) & 15u;
  }

  int value(const State& s) const { return s.md + 2 * std::max(s.sum, s.mirror_sum); }

  int start(PackedBoard board, State* s) const {
    *s = State{};
    s->columns = transpose_board(board);
    uint8_t square[16];
    uint8_t mirror[16];
    for (int k = 0; k < 16; ++k) {
      const unsigned tile = tile_at(board, k);
      square[tile] = static_cast<uint8_t>(k);
      mirror[mirror_tile(tile)] = static_cast<uint8_t>(mirror_square(k));
    }
    s->md = manhattan_distance(board);
    for (unsigned g = 0; g < p.tables.size(); ++g) {
      const PatternGroup& group = p.tables[g].group;
      uint8_t own[kMaxGroupTiles];
      uint8_t mirrored[kMaxGroupTiles];
      for (int i = 0; i < group.size; ++i) {
        own[i] = square[group.tiles[i]];
        mirrored[i] = mirror[group.tiles[i]];
      }
      s->index[g] = static_cast<uint32_t>(placement_index(own, group.size));
      s->mirror_index[g] = static_cast<uint32_t>(placement_index(mirrored, group.size));
      s->entry[g] = static_cast<uint8_t>(entry(g, s->index[g]));
      s->mirror_entry[g] = static_cast<uint8_t>(entry(g, s->mirror_index[g]));
      s->sum += s->entry[g];
      s->mirror_sum += s->mirror_entry[g];
    }
    return value(*s);
  }

  // The moved tile's group, on the board and on the mirror image, gets its new index
  // (moved_index, with the passing changes from tables), and the two entries are fetched ahead
  // of finish. A move along a column of the board is one along a row of the mirror image, where
  // the tile's mirror goes from the mirror of `to` to the mirror of `blank`, and the other way
  // round; the squares between of the mirror image's row are the transposed board's.
  void prepare(const State& s, PackedBoard board, PackedBoard, unsigned tile, int blank, int to,
               int d, State* out) const {
    *out = s;
    out->md = s.md + t.distance[tile][blank] - t.distance[tile][to];
    const int mirror_blank = mirror_square(blank);
    const int mirror_to = mirror_square(to);
    out->columns = slide_tile(s.columns, mirror_blank, mirror_to);
    const unsigned g = p.group_of[tile];
    const unsigned slot = p.slot_of[tile];
    const unsigned mg = p.mirror_group_of[tile];
    const unsigned mirror_slot = p.mirror_slot_of[tile];
    // The three tiles after square x, one a nibble, and the passing changes they give.
    const auto passed = [](PackedBoard tiles, int x, const uint64_t* change) {
      const auto between = static_cast<unsigned>(tiles >> (4 * x + 4));
      return change[between & 15u] + change[(between >> 4) & 15u] + change[(between >> 8) & 15u];
    };
    uint64_t delta = p.weight[g][slot];
    uint64_t mirror_delta = p.weight[mg][mirror_slot];
    if (d < 2) {
      delta = 4 * delta + passed(board, std::min(blank, to), p.passing[g][slot]);
    } else {
      mirror_delta = 4 * mirror_delta + passed(s.columns, std::min(mirror_blank, mirror_to),
                                               p.mirror_passing[mg][mirror_slot]);
    }
    // The tile goes from `to` to `blank`: a higher square raises the index.
    out->group = static_cast<uint8_t>(g);
    out->index[g] = static_cast<uint32_t>(blank > to ? s.index[g] + delta : s.index[g] - delta);
    __builtin_prefetch(cells[g] + (out->index[g] >> 1));
    out->mirror_group = static_cast<uint8_t>(mg);
    out->mirror_index[mg] =
        static_cast<uint32_t>(mirror_blank > mirror_to ? s.mirror_index[mg] + mirror_delta
                                                       : s.mirror_index[mg] - mirror_delta);
    __builtin_prefetch(cells[mg] + (out->mirror_index[mg] >> 1));
  }

  int finish(const State& s, State* out) const {
    const unsigned g = out->group;
    out->entry[g] = static_cast<uint8_t>(entry(g, out->index[g]));
    out->sum += out->entry[g] - s.entry[g];
    const unsigned mg = out->mirror_group;
    out->mirror_entry[mg] = static_cast<uint8_t>(entry(mg, out->mirror_index[mg]));
    out->mirror_sum += out->mirror_entry[mg] - s.mirror_entry[mg];
    return value(*out);
  }
};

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

template <typename Bound>
bool within_with(const Bound& bound, PackedBoard board, int max_moves, uint64_t* nodes) {
  const SolveLimits no_limits;
  Pass<Bound> pass(bound, no_limits);
  const bool found = pass.run(board, max_moves) == Pass<Bound>::Outcome::kFound;
  if (nodes != nullptr) *nodes += pass.nodes();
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
