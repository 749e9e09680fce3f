// The memory a thread of a sample takes for its tests of candidates (sample_search_bytes), which
// the plan of a sample counts for each thread, against what the tests take, measured: nothing of
// their own up to the median distance, where a test is depth-first passes alone, and the
// bounded-cost search's memory past it.
#include <gtest/gtest.h>

#include "engine/layer_counts.h"
#include "sampler/sampler.h"
#include "support/measured_memory.h"
#include "support/shared_inputs.h"

namespace {

// The pages a few calls of the searches touch besides (their stack, the heap's own blocks) are
// some tens of KB; the measurements hold within 64 pages. Past the median the search touches
// some 1.0-1.3 MB of what it takes for four candidates: well past that lag.
TEST(SampleSearchBytes, CoverWhatTheTestsTakeAndNothingWhereTheyTakeNothing) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is no part of the figure";
#endif
  constexpr uint64_t kLag = 64 * 4096;
  const int median = median_distance();
  for (const int depth : {median - 1, median, median + 1, median + 7}) {
    const uint64_t measured = distance_test_bytes(depth, &tables_of(PatternSplit::k555));
    ASSERT_NE(measured, kUnmeasured) << depth;
    const uint64_t figure = sample_search_bytes(depth);
    EXPECT_GE(figure + kLag, measured) << "at " << depth;
    if (depth <= median) {
      EXPECT_LE(figure, measured + kLag) << "at " << depth << ": " << measured << " measured";
    } else {
      EXPECT_GT(measured, kLag) << "at " << depth << ": the search's memory";
    }
  }
}

}  // namespace
