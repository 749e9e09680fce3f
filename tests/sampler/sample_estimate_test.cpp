// The sampler's estimate of a sample's time under each bound: the chunks of candidates the
// threads take, stronger bounds cheaper far from the goal, the same near it.
#include <gtest/gtest.h>

#include <cmath>

#include "sampler/sampler.h"

namespace {

TEST(SampleSecondsUnder, ChunksThreadsAndBounds) {
  for (int s = 0; s < kBounds; ++s) {
    const Bound bound = bound_of_strength(s);
    // Three boards at 55 need a few dozen candidates: one chunk, on one thread, however many
    // threads there are.
    EXPECT_EQ(sample_seconds_under(55, 3, 15, bound), sample_seconds_under(55, 3, 1, bound));
    EXPECT_LT(sample_seconds_under(45, 10000, 15, bound),
              sample_seconds_under(45, 10000, 1, bound));
    // A large sample on one thread is its candidates' cost, as the fixed model has it.
    if (s == 0 || s == kBounds - 1) {
      EXPECT_NEAR(sample_seconds_under(40, 100000, 1, bound),
                  estimate_sample_seconds(40, 100000, 1, s != 0),
                  0.01 * estimate_sample_seconds(40, 100000, 1, s != 0));
    }
  }
  // A chunk at 55 on the plain bound is about nine seconds, on the 7-8 tables a tenth of one.
  EXPECT_GT(sample_seconds_under(55, 3, 15, std::nullopt), 5);
  EXPECT_LT(sample_seconds_under(55, 3, 15, PatternSplit::k78), 0.5);
  for (int depth = 45; depth <= 75; depth += 5) {
    for (int s = 1; s < kBounds; ++s)
      EXPECT_LT(sample_seconds_under(depth, 10, 4, bound_of_strength(s)),
                sample_seconds_under(depth, 10, 4, bound_of_strength(s - 1)))
          << "depth " << depth << ", " << bound_name(bound_of_strength(s));
  }
  // Near the goal the draw costs what the bound saves: the same under every bound.
  for (const int depth : {20, 25, 30})
    for (int s = 1; s < kBounds; ++s)
      EXPECT_EQ(sample_seconds_under(depth, 1000, 1, bound_of_strength(s)),
                sample_seconds_under(depth, 1000, 1, std::nullopt));
  EXPECT_TRUE(std::isinf(sample_seconds_under(81, 1, 1, std::nullopt)));
}

}  // namespace
