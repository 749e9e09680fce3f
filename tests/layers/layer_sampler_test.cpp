// Sampling from a streamed layer: the chosen set depends on the seed and the boards only.
#include "layers/layer_sampler.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <set>
#include <vector>

#include "layers/record_text.h"

namespace {

std::vector<PackedBoard> some_boards(size_t n) {
  std::vector<PackedBoard> boards(n);
  uint64_t state = 42;
  for (PackedBoard& b : boards)
    b = layers::splitmix64(state);
  return boards;
}

std::vector<PackedBoard> sample(const std::vector<PackedBoard>& boards, uint64_t seed,
                                uint64_t count, size_t piece) {
  layers::LayerSampler sampler(seed, count);
  for (size_t at = 0; at < boards.size(); at += piece)
    sampler.add(std::span(boards).subspan(at, std::min(piece, boards.size() - at)));
  return sampler.boards();
}

// All the boards in one piece make 256 of the sampler's grains of 4096, and the next pieces 8
// grains each, so that with 4 threads allowed the workers take part in them (a piece below the
// grain runs on the calling thread alone): a priority that depended on the thread would change
// the sample.
TEST(LayerSampler, SameSeedSameSampleWhateverThePiecesAndThreads) {
  const std::vector<PackedBoard> boards = some_boards(256 * 4096);
  std::vector<PackedBoard> whole;
  {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    whole = sample(boards, 7, 1000, boards.size());
  }
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
  EXPECT_EQ(sample(boards, 7, 1000, boards.size()), whole);
  EXPECT_EQ(sample(boards, 7, 1000, 8 * 4096 + 5), whole);
  EXPECT_EQ(sample(boards, 7, 1000, 777), whole);
  EXPECT_EQ(sample(boards, 7, 1000, 13), whole);
  EXPECT_NE(sample(boards, 8, 1000, boards.size()), whole);
  // Distinct members of the offered boards: as many distinct ones as records.
  std::vector<PackedBoard> offered = boards;
  std::sort(offered.begin(), offered.end());
  const std::set<PackedBoard> chosen(whole.begin(), whole.end());
  EXPECT_EQ(whole.size(), 1000u);
  EXPECT_EQ(chosen.size(), whole.size());
  for (const PackedBoard b : chosen)
    EXPECT_TRUE(std::binary_search(offered.begin(), offered.end(), b));
}

TEST(LayerSampler, CountOfAllBoardsKeepsEveryBoard) {
  const std::vector<PackedBoard> boards = some_boards(5000);
  std::vector<PackedBoard> got = sample(boards, 3, boards.size(), 999);
  std::vector<PackedBoard> expected = boards;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

// Each half of the boards should hold about half of a sample: a crude check that the
// priorities do not favour the order or the values of the keys.
TEST(LayerSampler, SampleIsSpreadOverTheBoards) {
  std::vector<PackedBoard> boards(100000);
  for (size_t i = 0; i < boards.size(); ++i)
    boards[i] = i;  // close keys, the hard case for a weak hash
  for (uint64_t seed = 0; seed < 5; ++seed) {
    const std::vector<PackedBoard> chosen = sample(boards, seed, 4000, 4096);
    const auto low =
        std::count_if(chosen.begin(), chosen.end(), [](PackedBoard b) { return b < 50000; });
    EXPECT_GT(low, 1800) << seed;  // 2000 expected, standard deviation about 32
    EXPECT_LT(low, 2200) << seed;
  }
}

TEST(RecordText, RecordsAreCrLfVaskBoardLevel) {
  const PackedBoard boards[2] = {pack_board("123456789ABCDEF-"), pack_board("-23456789ABCDEF1")};
  std::string text(2 * layers::record_length(17), '?');
  layers::format_records(boards, 17, text.data());
  EXPECT_EQ(text, "\r\nvask 123456789ABCDEF- Level_17\r\nvask -23456789ABCDEF1 Level_17");
  EXPECT_EQ(layers::record_length(5), 31u);
}

}  // namespace
