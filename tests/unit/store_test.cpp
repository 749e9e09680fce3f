// The node store: hashing, chains, lists, free lists and resets.
#include "engine/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "budget/memory_probe.h"
#include "support/context_fixture.h"

namespace {

using StoreTest = EngineTest;

TEST_F(StoreTest, BoardHashBuckets) {
  struct Case {
    const char* board;
    int bucket;
  };
  const Case cases[] = {
      {"123456789ABCDEF-", 145},
      {"123456789ABCDE-F", 29},  // the weighted sum exceeds 65535
      {"----------------", 85},
  };
  for (const Case& c : cases)
    EXPECT_EQ(board_hash(c.board), c.bucket) << c.board;
}

TEST_F(StoreTest, IsSeenTellsApartBoardsOfOneBucket) {
  ASSERT_EQ(board_hash("132456789ABCDEF-"), board_hash("123456789ABCDEF-"));
  StateRecord goal = make_record("123456789ABCDEF-");
  enter_board(kSeenTable, new_cell(&goal, 0));
  EXPECT_EQ(is_seen("123456789ABCDEF-"), 1);
  EXPECT_EQ(is_seen("132456789ABCDEF-"), 0);
  EXPECT_EQ(is_seen("123456789ABCDE-F"), 0);
}

TEST_F(StoreTest, FindBoardInChainReturnsNewestMatch) {
  StateRecord older = make_record("123456789ABCDEF-");
  StateRecord newer = make_record("123456789ABCDEF-");
  StateRecord other = make_record("132456789ABCDEF-");
  ListCell* chain = nullptr;
  chain = push_cell(chain, new_cell(&older, 0));
  chain = push_cell(chain, new_cell(&newer, 0));
  chain = push_cell(chain, new_cell(&other, 0));
  ListCell* found = find_board_in_chain(chain, "123456789ABCDEF-");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->state, &newer);
  EXPECT_EQ(find_board_in_chain(chain, "----------------"), nullptr);
  EXPECT_EQ(find_board_in_chain(nullptr, "123456789ABCDEF-"), nullptr);
}

TEST_F(StoreTest, EmptyAndNullListOperations) {
  ListCell* list = nullptr;
  EXPECT_EQ(pop_cell(&list), nullptr);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(take_free_cell(), nullptr);

  ListCell a{reinterpret_cast<ListCell*>(0x1), 7, nullptr};
  list = push_cell(list, &a);
  EXPECT_EQ(list, &a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(push_cell(list, nullptr), &a);

  ListCell b{};
  list = push_cell(list, &b);
  EXPECT_EQ(pop_cell(&list), &b);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(list, &a);
}

TEST_F(StoreTest, ReleasedNodesAreReusedNewestFirstWithoutAllocation) {
  const StateRecord x = make_record("123456789ABCDEF-", 1);
  const StateRecord y = make_record("123456789ABCDE-F", 2);
  const StateRecord z = make_record("123456789AB-DEFC", 3);
  ListCell* nx = new_node(&x);
  ListCell* ny = new_node(&y);
  ListCell* nz = new_node(&z);
  ListCell* list = push_cell(push_cell(push_cell(nullptr, nz), ny), nx);  // x -> y -> z
  EXPECT_EQ(release_nodes(list), nullptr);
  EXPECT_EQ(list_boards(ctx.node_free_list),
            (std::vector<std::string>{"123456789AB-DEFC", "123456789ABCDE-F", "123456789ABCDEF-"}));

  const uint64_t records = store_arena.records_made;
  const uint64_t cells = store_arena.cells_made;
  const StateRecord w = make_record("----------------", 9, 8, 7);
  EXPECT_EQ(new_node(&w), nz);
  EXPECT_EQ(new_node(&w), ny);
  EXPECT_EQ(new_node(&w), nx);
  EXPECT_EQ(store_arena.records_made, records);
  EXPECT_EQ(store_arena.cells_made, cells);
  EXPECT_EQ(nx->state->g, 9);  // the reused record was overwritten
  EXPECT_EQ(nx->number, 6);
}

TEST_F(StoreTest, NewNodeTakesItsCellFromTheCellPool) {
  StateRecord anchor = make_record("123456789ABCDEF-");
  ListCell* spare = new_cell(&anchor, 0);
  return_cell(spare);
  const uint64_t records = store_arena.records_made;
  const uint64_t cells = store_arena.cells_made;

  const StateRecord r = make_record("123456789ABCDE-F", 4, -1, 12);
  ListCell* node = new_node(&r);
  EXPECT_EQ(node, spare);
  EXPECT_EQ(store_arena.records_made, records + 1);
  EXPECT_EQ(store_arena.cells_made, cells);
  EXPECT_EQ(ctx.cell_free_list, nullptr);

  // The copy is whole and only the number is new.
  EXPECT_EQ(node->state->g, 4);
  EXPECT_EQ(node->state->h, -1);
  EXPECT_EQ(node->state->dad, 12);
  EXPECT_STREQ(node->state->board, "123456789ABCDE-F");
  EXPECT_EQ(node->number, 1);
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(new_node(&r)->number, 2);
}

TEST_F(StoreTest, NewCellUsesThePoolBeforeAllocating) {
  StateRecord r = make_record("123456789ABCDEF-");
  ListCell* a = new_cell(&r, 5);
  ListCell* b = new_cell(&r, 6);
  EXPECT_EQ(free_chain(push_cell(push_cell(nullptr, a), b)), nullptr);  // b -> a
  EXPECT_EQ(ctx.cell_free_list, a);                                     // reversed
  const uint64_t cells = store_arena.cells_made;
  ListCell* c = new_cell(&r, 0);
  EXPECT_EQ(c, a);
  EXPECT_EQ(c->number, 0);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(store_arena.cells_made, cells);
}

TEST_F(StoreTest, NumberingWrapsAfter65535) {
  ctx.puzzles_generated = 65535;
  const StateRecord r = make_record("123456789ABCDEF-");
  EXPECT_EQ(new_node(&r)->number, 0);
  EXPECT_EQ(new_node(&r)->number, 1);
}

// Fills the pass lists, seen_table and the frontier with one node each.
void fill_search_state() {
  StateRecord r = make_record("123456789ABCDEF-");
  ListCell* open = new_node(&r);
  ListCell* closed = new_node(&r);
  ListCell* frontier = new_node(&r);
  ctx.open_list = push_cell(ctx.open_list, open);
  ctx.closed_list = push_cell(ctx.closed_list, closed);
  ctx.frontier_list = push_cell(ctx.frontier_list, frontier);
  ctx.seen_table[3] = push_cell(ctx.seen_table[3], new_cell(open->state, 0));
  ctx.seen_table[160] = push_cell(ctx.seen_table[160], new_cell(closed->state, 0));
  ctx.frontier_table[0] = push_cell(ctx.frontier_table[0], new_cell(frontier->state, 0));
}

TEST_F(StoreTest, ResetSearchKeepsTheFrontierUnlessFull) {
  struct Case {
    int16_t full;
    bool frontier_kept;
  };
  for (const Case& c : {Case{0, true}, Case{-1, true}, Case{1, false}}) {
    fresh_context();
    fill_search_state();
    reset_search(c.full);
    EXPECT_EQ(ctx.open_list, nullptr) << c.full;
    EXPECT_EQ(ctx.closed_list, nullptr) << c.full;
    EXPECT_EQ(table_cells(ctx.seen_table), 0u) << c.full;
    EXPECT_EQ(is_seen("123456789ABCDEF-"), 0) << c.full;
    EXPECT_EQ(list_length(ctx.frontier_list), c.frontier_kept ? 1u : 0u) << c.full;
    EXPECT_EQ(table_cells(ctx.frontier_table), c.frontier_kept ? 1u : 0u) << c.full;
    EXPECT_EQ(list_length(ctx.node_free_list), c.frontier_kept ? 2u : 3u) << c.full;
    EXPECT_EQ(list_length(ctx.cell_free_list), c.frontier_kept ? 2u : 3u) << c.full;
  }
}

TEST_F(StoreTest, TestHookFailsTheNextFreshCell) {
  StateRecord r = make_record("123456789ABCDEF-");
  store_limit_fresh(-1, 1);
  EXPECT_NE(new_cell(&r, 0), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(new_cell(&r, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n **no linked list space**\n");
}

TEST_F(StoreTest, BudgetIsHonouredDownToTheLastBlock) {
  // Whatever block is being carved, the next fresh unit beyond a tiny budget must fail.
  store_set_budget(store_arena.bytes_taken + 48);
  StateRecord r = make_record("123456789ABCDEF-");
  testing::internal::CaptureStdout();
  size_t made = 0;
  while (new_cell(&r, 0) != nullptr)
    ASSERT_LT(++made, 100000u);
  testing::internal::GetCapturedStdout();
  EXPECT_LE(store_arena.bytes_taken, store_arena.budget_bytes);
}

}  // namespace

namespace {

// The budget is 9/10 of what the probe reports, whatever limits the machine or a container
// sets; the probe's figure never exceeds the machine's MemAvailable.
TEST(StoreBudget, NineTenthsOfTheMemoryAvailable) {
  const std::string meminfo = file_content("/proc/meminfo");
  const size_t at = meminfo.find("MemAvailable:");
  ASSERT_NE(at, std::string::npos);
  const uint64_t machine = std::strtoull(meminfo.c_str() + at + 13, nullptr, 10) * 1024;
  const uint64_t before = memory_available_bytes();
  const uint64_t budget = store_budget_from_machine();
  const uint64_t after = memory_available_bytes();
  EXPECT_EQ(store_arena.budget_bytes, budget);
  store_set_budget(0);
  ASSERT_GT(before, 0u) << "the probe read no figure";
  // The figure moves with the machine's load between the reads; 1/16 of it is slack enough.
  const uint64_t low = std::min(before, after) - std::min(before, after) / 16;
  const uint64_t high = std::max(before, after) + std::max(before, after) / 16;
  EXPECT_GE(budget, low / 10 * 9);
  EXPECT_LE(budget, high / 10 * 9);
  EXPECT_LE(before, machine + machine / 16);
}

}  // namespace
