#include "engine/solve.h"

#include "console/memory_stop.h"
#include "engine/search_context.h"
#include "engine/search_pass.h"
#include "engine/store.h"

void collect_frontier() {
  while (ctx.closed_list != nullptr) {
    ListCell* cell = pop_cell(&ctx.closed_list);
    StateRecord* r = cell->state;
    if (r->g == static_cast<int16_t>(ctx.depth_limit)) {
      ctx.frontier_list = push_cell(ctx.frontier_list, cell);
      const int k = board_hash(r->board);
      ListCell* bare = new_cell(r, 0);
      if (bare == nullptr) out_of_memory_stop();
      ctx.frontier_table[k] = push_cell(ctx.frontier_table[k], bare);
    } else {
      ctx.node_free_list = push_cell(ctx.node_free_list, cell);
    }
  }
}

int16_t meeting_test() {
  ctx.meeting_cell = nullptr;
  ctx.found = 0;
  for (ListCell* cell = ctx.closed_list; cell != nullptr && ctx.meeting_cell == nullptr;
       cell = cell->next) {
    const StateRecord* r = cell->state;
    if (r->g != static_cast<int16_t>(ctx.depth_limit)) continue;
    ctx.meeting_cell = find_board_in_chain(ctx.frontier_table[board_hash(r->board)], r->board);
    ctx.found = ctx.meeting_cell != nullptr ? 1 : 0;
  }
  return ctx.found;
}

int16_t deepening_solve() {
  int16_t step = 0;
  ctx.depth_limit = 1;
  ctx.found = 0;
  ctx.expanded_g_to_s = 0;
  ctx.expanded_s_to_g = 0;
  while (ctx.found == 0 && ctx.depth_limit != 0) {
    const uint16_t d = ctx.depth_limit;

    ctx.direction = 0;
    ctx.forward_depth = static_cast<int16_t>(d);
    ctx.target_board = ctx.goal_record.board;
    step = 1;
    if ((ctx.found = search_pass(&ctx.source_record)) != 0) break;

    collect_frontier();
    reset_search(0);

    ctx.target_board = ctx.source_record.board;
    ctx.direction = 1;
    ctx.backward_depth = static_cast<int16_t>(d);
    step = 2;
    if ((ctx.found = search_pass(&ctx.goal_record)) != 0) break;

    step = 3;
    if ((ctx.found = meeting_test()) != 0) break;

    reset_search(0);
    ctx.direction = 2;
    ctx.depth_limit = static_cast<uint16_t>(d + 1);
    ctx.backward_depth = static_cast<int16_t>(d + 1);
    step = 4;
    if ((ctx.found = search_pass(&ctx.goal_record)) != 0) break;

    step = 5;
    if ((ctx.found = meeting_test()) != 0) break;

    step = 0;
    reset_search(1);
  }
  return step;
}
