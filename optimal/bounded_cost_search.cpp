#include "optimal/bounded_cost_search.h"

#include <algorithm>
#include <bit>

#include "engine/board.h"
#include "engine/mix64.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

namespace {

// True when `a` is to be expanded after `b`: its g + 1.5 h is larger, or, as large, it is nearer
// the start. The heap keeps the board for which this is false against all others on top.
struct ExpandLater {
  template <typename Open>
  bool operator()(const Open& a, const Open& b) const {
    const int left = 2 * a.g + 3 * a.h;
    const int right = 2 * b.g + 3 * b.h;
    return left != right ? left > right : a.g < b.g;
  }
};

// Nibble t: the square of tile t (nibble 0, the blank's).
uint64_t squares_of(PackedBoard board) {
  uint64_t squares = 0;
  for (int k = 0; k < 16; ++k)
    squares |= uint64_t{static_cast<unsigned>(k)} << (4 * tile_at(board, k));
  return squares;
}

// The placement of `table`'s group on the board whose tiles stand at `squares`, or on its
// mirror image (where tile u stands on the mirror of the square of tile mirror_tile(u)). Built
// twice, with and without the processor's population count, which the index leans on.
__attribute__((target_clones("popcnt", "default"))) uint64_t group_index(const PatternTable& table,
                                                                         uint64_t squares,
                                                                         bool mirror) {
  uint8_t square[kMaxGroupTiles];
  for (int i = 0; i < table.group.size; ++i) {
    const unsigned u = table.group.tiles[i];
    square[i] = mirror
                    ? static_cast<uint8_t>(mirror_square((squares >> (4 * mirror_tile(u))) & 15u))
                    : static_cast<uint8_t>((squares >> (4 * u)) & 15u);
  }
  return placement_index(square, table.group.size);
}

// The boards a search may hold: the start has up to four children, every later board three.
uint64_t entries_for(uint64_t max_expansions) {
  return 3 * max_expansions + 2;
}

// The slots of the seen table: at most half of them taken keeps the probes short.
uint64_t slots_for(uint64_t max_expansions) {
  return std::bit_ceil(2 * entries_for(max_expansions));
}

}  // namespace

BoundedCostSearch::BoundedCostSearch(const PatternTables* tables, uint64_t max_expansions)
    : tables_(tables), max_expansions_(max_expansions) {}

uint64_t BoundedCostSearch::memory_bytes(uint64_t max_expansions) {
  return entries_for(max_expansions) * (sizeof(Open) + sizeof(uint32_t)) +
         slots_for(max_expansions) * (sizeof(PackedBoard) + sizeof(uint8_t));
}

void BoundedCostSearch::reserve() {
  const uint64_t entries = entries_for(max_expansions_);
  heap_.reserve(entries);
  used_.reserve(entries);
  const uint64_t slots = slots_for(max_expansions_);
  seen_key_.assign(slots, 0);
  seen_g_.assign(slots, 0);
  mask_ = slots - 1;
}

uint64_t BoundedCostSearch::slot_of(PackedBoard board) const {
  uint64_t slot = fmix64(board) & mask_;
  while (seen_key_[slot] != 0 && seen_key_[slot] != board)
    slot = (slot + 1) & mask_;
  return slot;
}

bool BoundedCostSearch::first_or_shorter(PackedBoard board, int g) {
  const uint64_t slot = slot_of(board);
  if (seen_key_[slot] == 0) {
    seen_key_[slot] = board;
    used_.push_back(static_cast<uint32_t>(slot));
  } else if (seen_g_[slot] <= g) {
    return false;
  }
  seen_g_[slot] = static_cast<uint8_t>(g);
  return true;
}

BoundedCostSearch::Open BoundedCostSearch::start(PackedBoard board) const {
  Open open{board, 0, 0, static_cast<uint8_t>(manhattan_distance(board)), -1, {}, {}};
  if (tables_ == nullptr) {
    open.h = static_cast<uint8_t>(lower_bound(board));
    return open;
  }
  const uint64_t squares = squares_of(board);
  int sum = 0;
  int mirror_sum = 0;
  for (size_t g = 0; g < tables_->tables.size(); ++g) {
    const PatternTable& table = tables_->tables[g];
    open.entry[g] = static_cast<uint8_t>(table.excess_half(group_index(table, squares, false)));
    open.mirror_entry[g] =
        static_cast<uint8_t>(table.excess_half(group_index(table, squares, true)));
    sum += open.entry[g];
    mirror_sum += open.mirror_entry[g];
  }
  open.h = static_cast<uint8_t>(open.md + 2 * std::max(sum, mirror_sum));
  return open;
}

int BoundedCostSearch::children_of(const Open& open, Child* child) const {
  const HeuristicTables& t = heuristic_tables();
  const uint64_t squares = squares_of(open.board);
  const int blank = static_cast<int>(squares & 15u);
  int n = 0;
  for (int d = 0; d < 4; ++d) {
    if ((move_mask[blank] & (1 << d)) == 0 || d == open.back) continue;
    const int to = blank + move_offset[d];
    const unsigned tile = tile_at(open.board, to);
    Child& c = child[n++];
    c.open = open;
    c.open.board = slide_tile(open.board, blank, to);
    c.open.g = static_cast<uint8_t>(open.g + 1);
    c.open.md = static_cast<uint8_t>(open.md + t.distance[tile][blank] - t.distance[tile][to]);
    c.open.back = static_cast<int8_t>(d ^ 1);
    __builtin_prefetch(&seen_key_[fmix64(c.open.board) & mask_]);
    if (tables_ == nullptr) continue;
    const uint64_t moved = (squares & ~(uint64_t{15} << (4 * tile)) & ~uint64_t{15}) |
                           (uint64_t{static_cast<unsigned>(blank)} << (4 * tile)) |
                           static_cast<unsigned>(to);
    c.group = tables_->group_of[tile];
    c.mirror_group = tables_->group_of[mirror_tile(tile)];
    const PatternTable& table = tables_->tables[c.group];
    const PatternTable& mirror_table = tables_->tables[c.mirror_group];
    c.index = group_index(table, moved, false);
    c.mirror_index = group_index(mirror_table, moved, true);
    __builtin_prefetch(&table.cells[c.index >> 1]);
    __builtin_prefetch(&mirror_table.cells[c.mirror_index >> 1]);
  }
  return n;
}

int BoundedCostSearch::bound_of(Child* c) const {
  if (tables_ == nullptr) return lower_bound(c->open.board);
  c->open.entry[c->group] = static_cast<uint8_t>(tables_->tables[c->group].excess_half(c->index));
  c->open.mirror_entry[c->mirror_group] =
      static_cast<uint8_t>(tables_->tables[c->mirror_group].excess_half(c->mirror_index));
  int sum = 0;
  int mirror_sum = 0;
  for (size_t g = 0; g < tables_->tables.size(); ++g) {
    sum += c->open.entry[g];
    mirror_sum += c->open.mirror_entry[g];
  }
  return c->open.md + 2 * std::max(sum, mirror_sum);
}

bool BoundedCostSearch::solution_within(PackedBoard board, int max_moves, uint64_t* expansions) {
  if (board == kGoalKey) return max_moves >= 0;
  if (max_moves > 255) return false;  // beyond any shortest solution; g is kept in a byte
  const Open first = start(board);
  if (first.h > max_moves) return false;
  if (seen_key_.empty()) reserve();
  const ExpandLater later;
  heap_.clear();
  heap_.push_back(first);
  first_or_shorter(board, 0);
  uint64_t expanded = 0;
  bool found = false;
  while (!heap_.empty() && !found && expanded < max_expansions_) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const Open open = heap_.back();
    heap_.pop_back();
    if (seen_g_[slot_of(open.board)] < open.g) continue;  // reached again by a shorter path
    ++expanded;
    Child child[4];
    const int n = children_of(open, child);
    for (int i = 0; i < n; ++i) {
      Open& c = child[i].open;
      c.h = static_cast<uint8_t>(std::max(bound_of(&child[i]), open.h - 1));
      if (c.g + c.h > max_moves) continue;
      if (c.board == kGoalKey) {
        found = true;
        break;
      }
      if (!first_or_shorter(c.board, c.g)) continue;
      heap_.push_back(c);
      std::push_heap(heap_.begin(), heap_.end(), later);
    }
  }
  for (const uint32_t slot : used_)
    seen_key_[slot] = 0;
  used_.clear();
  if (expansions != nullptr) *expansions += expanded;
  return found;
}
