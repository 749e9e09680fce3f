#include "support/context_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/store.h"
#include "puzzles/generation.h"
#include "support/invariants.h"

void fresh_context() {
  ctx = SearchContext{};
  store_limit_fresh(-1, -1);
  store_set_budget(0);
  mark_store_baseline();
}

StateRecord make_record(const char* board, int16_t g, int16_t h, uint16_t dad) {
  StateRecord r{g, h, dad, {}};
  std::strncpy(r.board, board, kBoardChars);
  return r;
}

std::vector<std::string> list_boards(const ListCell* list) {
  std::vector<std::string> boards;
  for (; list != nullptr; list = list->next)
    boards.emplace_back(list->state->board);
  return boards;
}

size_t list_length(const ListCell* list) {
  size_t n = 0;
  for (; list != nullptr; list = list->next)
    ++n;
  return n;
}

size_t table_cells(ListCell* const* table) {
  size_t n = 0;
  for (int k = 0; k < kTableBuckets; ++k)
    n += list_length(table[k]);
  return n;
}

int16_t run_goal_pass(uint16_t depth) {
  prepare_generation();
  ctx.start_time = std::time(nullptr);
  ctx.depth_limit = depth;
  return run_generation_pass();
}

size_t closed_at_depth(int16_t g) {
  size_t n = 0;
  for (const ListCell* c = ctx.closed_list; c != nullptr; c = c->next)
    n += c->state->g == g;
  return n;
}
