// The one SearchContext, over the records of engine/records.h.
//
// Ownership and invariants (they hold outside the operation that moves a cell):
//  - A node is a ListCell that owns one StateRecord (number != 0). The pair is made once by
//    new_node and stays together until the process ends, also while it waits on node_free_list.
//  - A bare cell is a ListCell with number 0 whose state refers to some node's record; it owns
//    nothing. Bare cells form the buckets of seen_table and frontier_table, and cell_free_list.
//  - Every node always belongs to one (and only one) of open_list, closed_list, frontier_list
//    and node_free_list.
//  - seen_table holds one bare cell for each node on open_list or closed_list (no board twice);
//    frontier_table holds one bare cell for each node on frontier_list. Exception: between
//    collect_frontier, which empties closed_list, and the reset_search(kKeepFrontier) after it,
//    seen_table still holds the cells of the pass's nodes that went to frontier_list and
//    node_free_list; the out-of-memory stop can be entered there (a frontier cell that cannot
//    be had), and it only files closed_list and resets, so the stale cells do no harm.
//  - Unless chains_only is set, seen_index holds the packed board of every cell of seen_table and
//    frontier_index that of every cell of frontier_table, with the cell (engine/board_index.h);
//    with chains_only set both indexes stay empty and lookups walk the chains.
//  - No ListCell and no StateRecord is ever given back to the allocator; a cell changes role
//    only from bare cell to node.
//  - goal_record, source_record, choice_record and child_slots live here and are never on a
//    list; a node holds a copy of one of them.
//
// Every list is a stack: cells are inserted and removed only at the front, so chains are
// searched newest first.
//
// Nothing here fails.
#pragma once

#include <cstdint>
#include <ctime>

#include "engine/board_index.h"
#include "engine/records.h"

struct SearchContext {
  ListCell* open_list;       // nodes waiting for expansion: the pass's stack
  ListCell* closed_list;     // every node taken in the current pass, most recent first
  ListCell* frontier_list;   // the forward pass's nodes at its bound (bidirectional solve)
  ListCell* node_free_list;  // released nodes with their records, waiting for reuse
  ListCell* cell_free_list;  // released bare cells waiting for reuse
  ListCell* seen_table[kTableBuckets];      // boards generated in the current pass
  ListCell* frontier_table[kTableBuckets];  // boards of the nodes on frontier_list
  ListCell* meeting_cell;     // frontier_table cell matched by the last meeting test, or null
  BoardIndex seen_index;      // the boards of seen_table
  BoardIndex frontier_index;  // the boards of frontier_table, with their cells
  // The engine switch: true makes every lookup walk the 161 chains, as the reference for the
  // index. Results, orders and counters are the same either way. Change it only while both
  // tables are empty.
  bool chains_only;

  StateRecord goal_record;
  StateRecord source_record;
  StateRecord choice_record;
  StateRecord child_slots[4];  // the children of the latest expansion, by direction

  const char* target_board;    // refers to the board inside source_record or goal_record
  uint16_t depth_limit;        // bound of the current pass, compared as unsigned
  uint16_t current_g;          // g of the node being expanded, then the g of its children
  int16_t direction;           // 0 source-to-goal, 1 goal-to-source, 2 one level deeper
  int16_t found;               // 1 when the last pass or meeting test reached its target
  int16_t forward_depth;       // bound of the last source-to-goal pass
  int16_t backward_depth;      // bound of the last goal-to-source pass
  uint16_t puzzles_generated;  // nodes made in the run: the source of node numbers
  int32_t moves_considered;    // legal moves tried by all expansions
  int32_t expanded_g_to_s;     // nodes expanded while direction > 0
  int32_t expanded_s_to_g;     // nodes expanded while direction <= 0
  time_t start_time;
  time_t end_time;
};

// The single instance; all zero at program load.
extern SearchContext ctx;

// Adds 1 to a 32-bit counter, wrapping like the hardware does instead of overflowing.
inline void bump_counter(int32_t& counter) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}
