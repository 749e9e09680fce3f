// What the generator files at each depth, judged against the true distances of an independent
// breadth-first search (tests/support/true_distance.h), whose layer sizes are in turn checked
// against the published counts of OEIS A089484. The table and examples of docs/interactive.md
// state these figures.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "support/invariants.h"
#include "support/true_distance.h"

namespace {

constexpr int kDeepest = 13;

// OEIS A089484: the number of boards at each shortest distance 0..13 from the goal.
constexpr size_t kPublishedLayers[kDeepest + 1] = {1,   2,   4,   10,   24,   54,   107,
                                                   212, 446, 946, 1948, 3938, 7808, 15544};

TEST(TrueDistances, LayersMatchThePublishedCounts) {
  const TrueDistances& d = true_distances(kDeepest);
  ASSERT_EQ(d.layers.size(), size_t{kDeepest + 1});
  for (int k = 0; k <= kDeepest; ++k)
    EXPECT_EQ(d.layers[static_cast<size_t>(k)].size(), kPublishedLayers[k]) << "distance " << k;
}

struct LevelCase {
  uint16_t depth;
  size_t truly_at_depth;                    // filed boards whose true distance is the depth
  std::map<int, size_t> shorter;            // filed boards with a shorter solution, by distance
  size_t shorter_total;                     // their number, when only the total is stated
  std::set<int> shorter_distances_allowed;  // and the distances they may have then
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << "depth " << c.depth;
}

class LevelTest : public CheckedEngineTest, public testing::WithParamInterface<LevelCase> {};

// The filed boards of a depth are closed_list's nodes with g equal to it. Whatever the pruning
// does, each is a board within that many moves and of its parity, and none is filed twice.
TEST_P(LevelTest, FiledBoardsAgainstTheirTrueDistances) {
  const LevelCase& c = GetParam();
  const TrueDistances& truth = true_distances(kDeepest);
  EXPECT_EQ(run_goal_pass(c.depth), 0);

  std::set<std::string> filed;
  std::map<int, size_t> by_distance;
  for (const ListCell* n = ctx.closed_list; n != nullptr; n = n->next) {
    if (n->state->g != static_cast<int16_t>(c.depth)) continue;
    EXPECT_TRUE(filed.insert(n->state->board).second) << n->state->board << " filed twice";
    const int distance = true_distance(truth, n->state->board);
    EXPECT_GE(distance, 0) << n->state->board;
    EXPECT_LE(distance, c.depth) << n->state->board;
    EXPECT_EQ(distance % 2, c.depth % 2) << n->state->board;
    ++by_distance[distance];
  }

  EXPECT_EQ(by_distance[c.depth], c.truly_at_depth);
  by_distance.erase(c.depth);
  if (c.shorter_distances_allowed.empty()) {
    EXPECT_EQ(by_distance, c.shorter);
  } else {
    size_t total = 0;
    for (const auto& [distance, count] : by_distance) {
      EXPECT_TRUE(c.shorter_distances_allowed.count(distance)) << "distance " << distance;
      total += count;
    }
    EXPECT_EQ(total, c.shorter_total);
  }
}

// Up to depth 6 the file is the whole true layer; at 7 two boards of the layer are missing and
// one 5 away gets in; at 8 ten are missing, three 6 away and one 4 away get in; at 13, 694 of
// the 5605 filed boards are 5, 7, 9 or 11 moves away.
INSTANTIATE_TEST_SUITE_P(Goal, LevelTest,
                         testing::Values(LevelCase{0, 1, {}, 0, {}}, LevelCase{1, 2, {}, 0, {}},
                                         LevelCase{2, 4, {}, 0, {}}, LevelCase{3, 10, {}, 0, {}},
                                         LevelCase{4, 24, {}, 0, {}}, LevelCase{5, 54, {}, 0, {}},
                                         LevelCase{6, 107, {}, 0, {}},
                                         LevelCase{7, 210, {{5, 1}}, 0, {}},
                                         LevelCase{8, 436, {{6, 3}, {4, 1}}, 0, {}},
                                         LevelCase{13, 5605 - 694, {}, 694, {5, 7, 9, 11}}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           return "Depth" + std::to_string(info.param.depth);
                         });

}  // namespace
