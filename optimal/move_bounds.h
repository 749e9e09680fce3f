// The two lower bounds of the solver's depth-first searches, each updated per move rather than
// computed afresh: Manhattan distance plus linear conflicts (ConflictBound) and the additive
// pattern tables on the board and its mirror image (TableBound). Both are admissible (never
// above the board's distance) and have the parity of the distance (tables/heuristic.h,
// tables/pattern_tables.h).
//
// A bound is used in three steps, so that what it reads from memory arrives while a search
// prepares the other children of a board:
//   start(board, &s)    the state and bound of a board, computed whole;
//   prepare(s, ..., &c) a child's state, its table reads fetched ahead (no bound yet);
//   finish(s, &c)       the child's bound, from the prepared state.
// key(c) orders children for a search that tries the likeliest nearer first: the bound itself
// for Manhattan distance plus linear conflicts, the mean of the two sides' bounds for the
// tables (the bound is the larger of them).
// The state holds no pointers into the search, so a search may copy it freely; different
// threads may share one bound object. Nothing here fails or allocates.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/board.h"
#include "engine/packed_board.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

namespace move_bounds {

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
  int key(const State& s) const { return s.md + s.lc; }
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

  // The mean of the two sides' bounds (the bound is the larger), for ordering children.
  int key(const State& s) const { return s.md + s.sum + s.mirror_sum; }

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

}  // namespace move_bounds
