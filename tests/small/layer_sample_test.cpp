// The layers of a table and their samples: every board once in its layer's order, samples of
// distinct boards of the layer that depend on the seed alone, and uniform (chi-square tests on a
// layer of 3x3, of which boards are drawn and of which comes first).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "small/distance_table.h"
#include "small/layer_boards.h"
#include "support/chi_square.h"

namespace {

TEST(LayerBoards, EveryBoardOfTheLayerOnceInOrderWhateverTheCuts) {
  const DistanceTable table = build_distance_table({3, 3});
  for (const int d : {0, 1, 14, 31}) {
    std::vector<uint32_t> whole;
    layer_indices(table, d, 0, table.layout.count, &whole);
    EXPECT_EQ(whole.size(), table.layers[static_cast<size_t>(d)]);
    EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end()));
    std::vector<uint32_t> cut;
    for (uint64_t at = 0; at < table.layout.count; at += 1000)
      layer_indices(table, d, at, std::min<uint64_t>(at + 1000, table.layout.count), &cut);
    EXPECT_EQ(cut, whole);
    for (const uint32_t i : whole)
      EXPECT_EQ(table_distance(table, board_at(table, {3, 3}, i)), d);
  }
}

TEST(LayerSample, DistinctBoardsOfTheLayerFromTheSeedAlone) {
  const DistanceTable table = build_distance_table({3, 3});
  const std::vector<uint32_t> a = sample_layer(table, 20, 500, 7);
  ASSERT_EQ(a.size(), 500u);
  EXPECT_EQ(std::set<uint32_t>(a.begin(), a.end()).size(), 500u);
  for (const uint32_t i : a)
    EXPECT_EQ(table.bytes()[i], 20);
  EXPECT_EQ(sample_layer(table, 20, 500, 7), a);
  EXPECT_NE(sample_layer(table, 20, 500, 8), a);
  // The first boards of a larger sample of the same seed are not those of the smaller one in
  // general, but a sample of the whole layer is the whole layer.
  std::vector<uint32_t> all = sample_layer(table, 30, 221, 1);
  std::vector<uint32_t> layer;
  layer_indices(table, 30, 0, table.layout.count, &layer);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, layer);
}

// 4000 samples of 20 of the 286 boards at distance 10: each board is drawn 4000 * 20 / 286
// times on average, and each is first 4000 / 286 times. The first boards are 4000 independent
// draws, whose statistic is chi-square of 285 degrees of freedom: above 389 for a sound sampler
// 4e-5 of the time. The boards drawn are 20 distinct ones a sample, which scales it by 266/285
// (mean 266): above 389 6e-7 of the time, below 190 8e-5 of the time.
TEST(LayerSample, UniformOverTheLayerAndOverTheOrder) {
  const DistanceTable table = build_distance_table({3, 3});
  std::vector<uint32_t> layer;
  layer_indices(table, 10, 0, table.layout.count, &layer);
  ASSERT_EQ(layer.size(), 286u);
  std::map<uint32_t, size_t> slot;
  for (size_t k = 0; k < layer.size(); ++k)
    slot[layer[k]] = k;
  constexpr int kSamples = 4000;
  std::vector<double> drawn(layer.size(), 0), first(layer.size(), 0);
  for (uint64_t seed = 0; seed < kSamples; ++seed) {
    const std::vector<uint32_t> sample = sample_layer(table, 10, 20, seed);
    ASSERT_EQ(sample.size(), 20u);
    for (const uint32_t i : sample)
      ++drawn[slot.at(i)];
    ++first[slot.at(sample[0])];
  }
  EXPECT_LT(chi_square(drawn, kSamples * 20.0 / 286), 389);
  EXPECT_LT(chi_square(first, kSamples / 286.0), 389);
  // Not too even either: a sampler that cycles through the layer would pass the bound above.
  EXPECT_GT(chi_square(drawn, kSamples * 20.0 / 286), 190);
}

}  // namespace
