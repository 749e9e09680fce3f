// The index against the chain walk it stands beside: the same passes and solves, run once with
// ctx.chains_only and once without, must leave the same lists in the same order, the same
// counters and the same results, and take the same fresh memory units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/solve.h"
#include "engine/store.h"
#include "support/context_fixture.h"
#include "vask/solver.h"

namespace {

// Everything a pass or a solve leaves that a program could show or file.
struct Outcome {
  std::vector<std::string> closed;    // board, g, dad and number of each node, newest first
  std::vector<std::string> frontier;  // the same for frontier_list
  std::vector<int64_t> figures;       // results and counters

  bool operator==(const Outcome&) const = default;
};

std::vector<std::string> describe(const ListCell* list) {
  std::vector<std::string> nodes;
  for (; list != nullptr; list = list->next) {
    const StateRecord* r = list->state;
    nodes.push_back(std::string(r->board) + " " + std::to_string(r->g) + " " +
                    std::to_string(r->dad) + " " + std::to_string(list->number));
  }
  return nodes;
}

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.closed.size() << " closed, " << o.frontier.size() << " on the frontier";
}

Outcome outcome(std::vector<int64_t> results) {
  for (int64_t figure :
       {int64_t{ctx.moves_considered}, int64_t{ctx.expanded_s_to_g}, int64_t{ctx.expanded_g_to_s},
        int64_t{ctx.puzzles_generated}, int64_t{ctx.depth_limit}, int64_t{ctx.forward_depth},
        int64_t{ctx.backward_depth}, int64_t{ctx.found}}) {
    results.push_back(figure);
  }
  results.push_back(static_cast<int64_t>(table_cells(ctx.seen_table)));
  results.push_back(static_cast<int64_t>(table_cells(ctx.frontier_table)));
  return Outcome{describe(ctx.closed_list), describe(ctx.frontier_list), results};
}

class GenerationAgreementTest : public EngineTest, public testing::WithParamInterface<uint16_t> {};

TEST_P(GenerationAgreementTest, SameClosedListAndCounters) {
  Outcome runs[2];
  for (bool chains_only : {true, false}) {
    fresh_context();
    ctx.chains_only = chains_only;
    const uint64_t records = store_arena.records_made;
    const uint64_t cells = store_arena.cells_made;
    const int16_t found = run_goal_pass(GetParam());
    runs[chains_only] = outcome({found, static_cast<int64_t>(store_arena.records_made - records),
                                 static_cast<int64_t>(store_arena.cells_made - cells)});
  }
  ASSERT_FALSE(runs[true].closed.empty());
  EXPECT_EQ(runs[false], runs[true]);
  EXPECT_TRUE(runs[false].closed == runs[true].closed);  // the order, not only the set
}

// 15 takes the index through five growths; 9 and 13 are the depths docs/interactive.md quotes.
INSTANTIATE_TEST_SUITE_P(Depths, GenerationAgreementTest, testing::Values(0, 1, 2, 7, 9, 13, 15),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                           return "Depth" + std::to_string(info.param);
                         });

// Boards solved one after another in one context, as vask solves a batch: a short solve after a
// long one clears a large index that holds few boards.
struct BatchCase {
  const char* name;
  std::vector<const char*> boards;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
  *os << c.name;
}

class SolveAgreementTest : public EngineTest, public testing::WithParamInterface<BatchCase> {};

TEST_P(SolveAgreementTest, SameResultsListsAndCounters) {
  std::vector<Outcome> runs[2];
  for (bool chains_only : {true, false}) {
    fresh_context();
    ctx.chains_only = chains_only;
    for (const char* board : GetParam().boards) {
      prepare_solve(board);
      const int16_t step = deepening_solve();
      ASSERT_NE(step, 0) << board;
      const std::string meeting = ctx.meeting_cell ? ctx.meeting_cell->state->board : "";
      Outcome o = outcome({step, connection_length(step)});
      o.closed.push_back("meeting " + meeting);
      runs[chains_only].push_back(o);
    }
  }
  ASSERT_EQ(runs[false].size(), runs[true].size());
  for (size_t i = 0; i < runs[true].size(); ++i)
    EXPECT_EQ(runs[false][i], runs[true][i]) << GetParam().boards[i];
}

INSTANTIATE_TEST_SUITE_P(
    Batches, SolveAgreementTest,
    testing::Values(
        BatchCase{"NearTheGoal",
                  {"123456789ABCDEF-", "123456789ABCDE-F", "123456789ABC-DEF", "12345678-ABC9DEF"}},
        // connected in 28 (22 at best) and in 20 (16 at best)
        BatchCase{"LongThenShort", {"9523ED74-1B8A6FC", "123456789ABCD-EF", "1234B-68E57C9DAF"}}),
    [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

}  // namespace
