// The sample against its definition: the first distinct candidates of the seed that
// is_at_distance keeps, in their order, handed on in that order as they are known; cancelled, it
// keeps a prefix, and a failing hand-on stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "optimal/ida_star.h"
#include "sampler/sampler.h"
#include "support/shared_inputs.h"

namespace {

// A sample and the size asked of it.
struct SampleCase {
  int depth;
  uint64_t count;
};

class SampleOrder : public testing::TestWithParam<SampleCase> {};

// The sample by its definition: the first `count` distinct candidates of the seed that
// is_at_distance keeps, in their order; handed on in that order, each once, as they are known;
// on one thread and on four, below the median (the passes of is_at_distance) and past it (the
// quick searches in turns, then the passes split into tasks that the other threads take).
TEST_P(SampleOrder, FirstKeptCandidatesInOrderAndHandedOnOnce) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  const SampleCase c = GetParam();
  std::vector<PackedBoard> expected;
  for (uint64_t n = 0; expected.size() < c.count; ++n) {
    const PackedBoard board = candidate_board(3, n);
    if (is_at_distance(board, c.depth, nullptr, &tables) &&
        std::find(expected.begin(), expected.end(), board) == expected.end())
      expected.push_back(board);
  }
  for (const int threads : {1, 4}) {
    SampleOptions options{c.depth, c.count, 3, threads, false};
    options.tables = &tables;
    std::vector<PackedBoard> handed;
    int calls = 0;
    options.on_boards = [&](std::span<const PackedBoard> boards) {
      handed.insert(handed.end(), boards.begin(), boards.end());
      ++calls;
    };
    const SampleResult result = sample_at_distance(options);
    EXPECT_EQ(result.boards, expected) << threads;
    EXPECT_EQ(handed, expected) << threads;
    // On one thread each chunk of candidates is known as soon as it is done: these boards come
    // from several of them.
    if (threads == 1) {
      EXPECT_GE(calls, 2);
    }
    EXPECT_FALSE(result.stopped);
  }
}

std::string sample_case_name(const testing::TestParamInfo<SampleCase>& info) {
  return "D" + std::to_string(info.param.depth);
}

#ifdef PUZZLES_SANITIZED
// Ten times slower there: the sample below the median only.
INSTANTIATE_TEST_SUITE_P(Depths, SampleOrder, testing::Values(SampleCase{44, 30}),
                         sample_case_name);
#else
INSTANTIATE_TEST_SUITE_P(Depths, SampleOrder,
                         testing::Values(SampleCase{44, 30}, SampleCase{57, 20}), sample_case_name);
#endif

// Cancelled when its first boards are handed on, a sample stops with a prefix of the whole
// sample (on one thread, the boards of the first chunk of candidates that has any: about 5 of
// 256 at 44); what the hand-on throws ends the sample and comes out of it.
TEST(SampleStop, CancelKeepsAPrefixAndAFailingHandOnStopsIt) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  SampleOptions options{44, 12, 8, 4, false};
  options.tables = &tables;
  const SampleResult whole = sample_at_distance(options);
  ASSERT_EQ(whole.boards.size(), 12u);

  options.threads = 1;
  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  options.on_boards = [&](std::span<const PackedBoard>) { cancel.store(true); };
  const SampleResult part = sample_at_distance(options);
  EXPECT_TRUE(part.stopped);
  ASSERT_GE(part.boards.size(), 1u);
  ASSERT_LT(part.boards.size(), 12u);
  EXPECT_TRUE(std::equal(part.boards.begin(), part.boards.end(), whole.boards.begin()));

  cancel.store(false);
  options.on_boards = [](std::span<const PackedBoard>) { throw std::runtime_error("full"); };
  EXPECT_THROW(sample_at_distance(options), std::runtime_error);
}

}  // namespace
