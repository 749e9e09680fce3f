// The breadth-first layers against two independent sources: the published counts (read from
// the committed copy of the table, not from layer_counts.h) and the plain search over strings of
// tests/support/true_distance.h, which shares no code with the layers.
#include "layers/layer_search.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/layer_counts.h"
#include "layers/board_mix.h"
#include "support/reference_bfs.h"
#include "support/true_distance.h"

namespace {

// Every layer of a search as (boards handed out, layers reported).
struct SearchResult {
  std::vector<PackedBoard> boards;
  std::vector<uint64_t> layer_sizes;
};

// gather_capacity 0: the search's own figure for the depth.
SearchResult search(int depth, uint64_t gather_capacity = 0) {
  SearchResult result;
  layers::LayerSearchHooks hooks;
  hooks.piece = [&](std::span<const PackedBoard> piece) {
    result.boards.insert(result.boards.end(), piece.begin(), piece.end());
  };
  hooks.layer_done = [&](const layers::LayerDone& done) {
    EXPECT_EQ(done.depth, static_cast<int>(result.layer_sizes.size()));
    result.layer_sizes.push_back(done.boards);
  };
  const uint64_t n = gather_capacity == 0 ? layers::search_layer(depth, hooks)
                                          : layers::search_layer(depth, hooks, gather_capacity);
  EXPECT_EQ(n, result.boards.size());
  return result;
}

TEST(LayerCounts, TableInCodeIsThePublishedTable) {
  const std::vector<uint64_t> published = published_counts("layer-counts.txt");
  ASSERT_EQ(published.size(), static_cast<size_t>(kMaxDistance) + 1);
  for (size_t d = 0; d < published.size(); ++d)
    EXPECT_EQ(boards_at_distance(static_cast<int>(d)), published[d]) << "distance " << d;
}

TEST(LayerSearch, EveryLayerUpToTwentyHasThePublishedCount) {
  const std::vector<uint64_t> published = published_counts("layer-counts.txt");
  ASSERT_GT(published.size(), 20u);
  const SearchResult result = search(20);
  ASSERT_EQ(result.layer_sizes.size(), 21u);
  for (size_t d = 0; d <= 20; ++d)
    EXPECT_EQ(result.layer_sizes[d], published[d]) << "distance " << d;
}

class LayerSearchAgainstPlainSearch : public testing::TestWithParam<int> {};

TEST_P(LayerSearchAgainstPlainSearch, HandsOutEachBoardAtThatDistanceOnce) {
  const int depth = GetParam();
  const std::unordered_map<std::string, int>& distance = true_distances(depth).distance;
  size_t expected = 0;
  for (const auto& entry : distance)
    expected += entry.second == depth;
  const SearchResult result = search(depth);
  std::unordered_set<std::string> seen;
  for (const PackedBoard key : result.boards) {
    const std::string board = board_text(key);
    EXPECT_TRUE(seen.insert(board).second) << "twice: " << board;
    const auto found = distance.find(board);
    ASSERT_NE(found, distance.end()) << board << " is not within " << depth;
    EXPECT_EQ(found->second, depth) << board;
  }
  EXPECT_EQ(seen.size(), expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, LayerSearchAgainstPlainSearch, testing::Values(0, 1, 2, 7, 10));

// A small gathering capacity splits each target square's gathering into several passes over
// parts of its buckets (at the real depths from about 24 on): the same boards in the same order
// as one pass, every layer of the published size, and at depth 10 the plain search's boards.
struct PassesCase {
  int depth;
  uint64_t gather_capacity;
};

class LayerSearchInPasses : public testing::TestWithParam<PassesCase> {};

TEST_P(LayerSearchInPasses, GivesTheBoardsOfOnePassInTheSameOrder) {
  const auto [depth, capacity] = GetParam();
  const SearchResult in_passes = search(depth, capacity);
  const SearchResult one_pass = search(depth, uint64_t{1} << 40);
  EXPECT_EQ(in_passes.boards, one_pass.boards);
  const std::vector<uint64_t> published = published_counts("layer-counts.txt");
  ASSERT_EQ(in_passes.layer_sizes.size(), static_cast<size_t>(depth) + 1);
  for (int d = 0; d <= depth; ++d)
    EXPECT_EQ(in_passes.layer_sizes[d], published[d]) << "distance " << d;
  if (depth > 10) return;
  std::unordered_set<std::string> expected(true_distances(depth).layers[depth].begin(),
                                           true_distances(depth).layers[depth].end());
  std::unordered_set<std::string> found;
  for (const PackedBoard key : in_passes.boards)
    found.insert(board_text(key));
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Capacities, LayerSearchInPasses,
                         testing::Values(PassesCase{10, 1}, PassesCase{16, 100},
                                         PassesCase{18, 5000}));

// The documented order, and the same sequence whatever the number of threads.
TEST(LayerSearch, OrderIsBlankSquareThenMixedKeyForAnyThreadCount) {
  std::vector<PackedBoard> one_thread;
  {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    one_thread = search(15).boards;
  }
  std::vector<PackedBoard> four_threads;
  {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
    four_threads = search(15).boards;
  }
  EXPECT_EQ(one_thread, four_threads);
  ASSERT_GT(one_thread.size(), 1000u);
  for (size_t i = 1; i < one_thread.size(); ++i) {
    const auto rank = [](PackedBoard k) { return std::pair(blank_position(k), layers::mix(k)); };
    ASSERT_LT(rank(one_thread[i - 1]), rank(one_thread[i])) << i;
  }
}

TEST(BoardMix, UnmixUndoesMix) {
  uint64_t state = 1;
  for (int i = 0; i < 100000; ++i) {
    const uint64_t k = layers::splitmix64(state);
    ASSERT_EQ(layers::unmix(layers::mix(k)), k);
    ASSERT_EQ(layers::mix(layers::unmix(k)), k);
  }
}

}  // namespace
