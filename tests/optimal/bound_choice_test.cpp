// The bound each job stands on: the steps of a ladder and their budgets, the bound a job of known
// work repays, the sampler's estimate under each bound, and boards solved on a ladder (the same
// answers, climbing only when the budget is spent).
#include "bounds/bound_choice.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bounds/bound_ladder.h"
#include "sampler/sampler.h"

namespace {

constexpr KeptSplits kNothingKept = {true, false, false, false};
constexpr KeptSplits kAllKept = {true, true, true, true};

std::vector<int> strengths(const std::vector<BoundStep>& ladder) {
  std::vector<int> out;
  for (const BoundStep& step : ladder)
    out.push_back(bound_strength(step.bound));
  return out;
}

TEST(BoundLadder, StepsAreStrongerAndDearerUpwardsWithTheirBudgets) {
  struct Case {
    const char* name;
    KeptSplits kept;
    Bound strongest;
    std::vector<int> steps;  // by strength
  };
  const Case cases[] = {
      {"nothing kept", kNothingKept, PatternSplit::k78, {0, 1, 2, 3}},
      // Kept tables are the first step: nothing weaker is ever stood on.
      {"all kept", kAllKept, PatternSplit::k78, {3}},
      {"7-8 and 5-5-5 kept", {true, true, false, true}, PatternSplit::k78, {3}},
      {"5-5-5 kept", {true, true, false, false}, PatternSplit::k78, {1, 2, 3}},
      {"6-6-3 kept, 7-8 built", {true, false, true, false}, PatternSplit::k78, {2, 3}},
      {"at most 6-6-3", kNothingKept, PatternSplit::k663, {0, 1, 2}},
      {"at most 6-6-3, all kept", kAllKept, PatternSplit::k663, {2}},
      {"the plain bound only", kAllKept, std::nullopt, {0}},
  };
  for (const Case& c : cases) {
    const std::vector<BoundStep> ladder = bound_ladder(c.kept, 1, 1, c.strongest);
    EXPECT_EQ(strengths(ladder), c.steps) << c.name;
    for (size_t i = 0; i < ladder.size(); ++i) {
      const BoundStep& step = ladder[i];
      const size_t s = static_cast<size_t>(bound_strength(step.bound));
      EXPECT_EQ(step.build, !c.kept[s]) << c.name << " step " << i;
      EXPECT_EQ(step.get_seconds, bound_get_seconds(step.bound, c.kept, 1));
      if (i + 1 == ladder.size()) {
        EXPECT_EQ(step.budget, 0u) << c.name << ": the last step has no limit";
        EXPECT_EQ(step_solve_budget(ladder, i), 0u);
        continue;
      }
      EXPECT_LT(step.get_seconds, ladder[i + 1].get_seconds) << c.name << " step " << i;
      // One solver: the job's budget is one solve's, the next step's getting at this one's rate.
      const double expected = ladder[i + 1].get_seconds * bound_node_rate(step.bound);
      EXPECT_NEAR(static_cast<double>(step.budget), std::max(1.0, expected), 1.0) << c.name;
      EXPECT_EQ(step_solve_budget(ladder, i), step.budget) << c.name;
    }
  }
  // Work spread over more solvers costs its wall time once: the job's budget grows with them,
  // one solve's does not.
  const std::vector<BoundStep> one = bound_ladder(kNothingKept, 1, 1);
  const std::vector<BoundStep> four = bound_ladder(kNothingKept, 1, 4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t i = 0; i + 1 < one.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(four[i].budget), 4.0 * static_cast<double>(one[i].budget), 4.0);
    EXPECT_EQ(step_solve_budget(four, i), step_solve_budget(one, i));
  }
}

TEST(BoundRepaid, TheLeastTimeGettingIncluded) {
  const double build_555 = bound_get_seconds(PatternSplit::k555, kNothingKept, 1);
  struct Case {
    const char* name;
    JobWork work;  // by strength
    KeptSplits kept;
    Bound strongest;
    Bound chosen;
  };
  const Case cases[] = {
      {"an easy job stays on the plain bound",
       {1e-6, 1e-6, 1e-6, 1e-6},
       kNothingKept,
       PatternSplit::k78,
       std::nullopt},
      {"kept tables serve even an easy job",
       {1e-6, 1e-6, 1e-6, 1e-6},
       kAllKept,
       PatternSplit::k78,
       PatternSplit::k78},
      {"nothing weaker than the tables kept",
       {1e-6, 1e-6, 1e-6, 1e-6},
       {true, false, true, false},
       PatternSplit::k78,
       PatternSplit::k663},
      {"kept tables serve a job that takes longer than their load",
       {10, 5, 2, 0.5},
       kAllKept,
       PatternSplit::k78,
       PatternSplit::k78},
      {"no build for a job shorter than the cheapest build",
       {build_555 / 2, build_555 / 4, build_555 / 8, build_555 / 16},
       kNothingKept,
       PatternSplit::k78,
       std::nullopt},
      {"a long job repays the 7-8 build",
       {1e7, 1e6, 1e5, 1},
       kNothingKept,
       PatternSplit::k78,
       PatternSplit::k78},
      {"no stronger than asked", {10, 5, 2, 0.5}, kAllKept, PatternSplit::k663, PatternSplit::k663},
      {"a job its 7-8 build does not repay",
       {1e4, 1e3, 10, 5},
       kNothingKept,
       PatternSplit::k78,
       PatternSplit::k663},
  };
  for (const Case& c : cases) {
    const BoundChoice choice = bound_repaid(c.work, c.kept, 1, c.strongest);
    EXPECT_EQ(choice.bound, c.chosen) << c.name << ": " << bound_name(choice.bound);
    const size_t s = static_cast<size_t>(bound_strength(choice.bound));
    EXPECT_EQ(choice.build, !c.kept[s]) << c.name;
    EXPECT_EQ(choice.get_seconds, bound_get_seconds(choice.bound, c.kept, 1)) << c.name;
    EXPECT_EQ(choice.work_seconds, c.work[s]) << c.name;
  }
  EXPECT_EQ(weaker_bound(PatternSplit::k78, std::nullopt), std::nullopt);
  EXPECT_EQ(weaker_bound(PatternSplit::k663, PatternSplit::k78), Bound(PatternSplit::k663));
  for (int s = 0; s < kBounds; ++s)
    EXPECT_EQ(bound_strength(bound_of_strength(s)), s);
}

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

// A new folder under the system's temporary folder ($TMPDIR), removed with what it holds.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::string name = (std::filesystem::temp_directory_path() / "bound-choice-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// The test tables' folder (5-5-5 made before any test runs), else a scratch one: never the
// user's.
TableRequest test_tables() {
  static const ScratchDir fallback;
  TableRequest request;
  const char* dir = std::getenv("PUZZLES_TEST_TABLE_DIR");
  request.dir = dir != nullptr ? dir : fallback.path;
  request.threads = 2;
  request.program = "bound_choice_test";
  return request;
}

// A ladder from the plain bound to the 5-5-5 tables, with the job's budget on the plain bound
// and one solve's budget (the 5-5-5 step's get_seconds, at the plain bound's rate).
std::vector<BoundStep> two_steps(uint64_t job_budget, double solve_seconds) {
  return {BoundStep{std::nullopt, false, 0, job_budget},
          BoundStep{PatternSplit::k555, false, solve_seconds, 0}};
}

struct Known {
  const char* board;
  int length;
};
constexpr Known k22 = {"9523ED74-1B8A6FC", 22};   // 36 nodes on the plain bound
constexpr Known k45 = {"69E412F783A-CD5B", 45};   // 32 272 nodes on the plain bound
constexpr Known k45b = {"D36472F1E-C8A5B9", 45};  // 762 211 on the plain bound, 92 297 on 5-5-5

// The same answer as solve_optimal on the plain bound: length and moves.
void expect_same_answer(const std::optional<OptimalSolution>& got, const Known& known) {
  ASSERT_TRUE(got.has_value()) << known.board;
  const std::optional<OptimalSolution> plain = solve_optimal(pack_board(known.board));
  EXPECT_EQ(got->length, known.length) << known.board;
  EXPECT_EQ(got->moves, plain->moves) << known.board;
}

TEST(BoardsOnALadder, StayOnThePlainBoundWithinTheBudget) {
  BoundLadder ladder(two_steps(1000000, 1), test_tables());
  expect_same_answer(ladder.solve(pack_board(k22.board)), k22);
  expect_same_answer(ladder.solve(pack_board(k45.board)), k45);
  EXPECT_EQ(ladder.bound(), std::nullopt);
}

TEST(BoardsOnALadder, AHardBoardClimbsByItself) {
  // One solve may spend 1e-4 s at 10 M nodes a second: a thousand nodes.
  BoundLadder ladder(two_steps(uint64_t{1} << 40, 1e-4), test_tables());
  expect_same_answer(ladder.solve(pack_board(k22.board)), k22);
  EXPECT_EQ(ladder.bound(), std::nullopt);
  const std::optional<OptimalSolution> hard = ladder.solve(pack_board(k45b.board));
  expect_same_answer(hard, k45b);
  EXPECT_EQ(ladder.bound(), Bound(PatternSplit::k555));
  EXPECT_GT(hard->nodes, 1000u) << "the nodes of the attempt on the plain bound count too";
}

TEST(BoardsOnALadder, ABatchClimbsOnceItsBudgetIsSpent) {
  // The job may spend 30 000 nodes on the plain bound, one solve ten million.
  BoundLadder ladder(two_steps(30000, 1), test_tables());
  expect_same_answer(ladder.solve(pack_board(k22.board)), k22);
  EXPECT_EQ(ladder.bound(), std::nullopt);
  expect_same_answer(ladder.solve(pack_board(k45.board)), k45);  // spends the budget
  EXPECT_EQ(ladder.bound(), std::nullopt) << "a solved board does not climb by itself";
  expect_same_answer(ladder.solve(pack_board(k22.board)), k22);
  EXPECT_EQ(ladder.bound(), Bound(PatternSplit::k555));
}

TEST(BoardsOnALadder, ManyThreadsClimbTogetherAndKeepTheAnswers) {
  const Known boards[] = {k22, k45, k45b, k45, k22, k45b, k45, k22};
  BoundLadder ladder(two_steps(2000, 1e-3), test_tables());
  std::optional<OptimalSolution> got[8];
  tbb::task_arena arena(4);
  arena.execute([&] {
    tbb::parallel_for(0, 8, [&](int i) { got[i] = ladder.solve(pack_board(boards[i].board)); });
  });
  for (int i = 0; i < 8; ++i)
    expect_same_answer(got[i], boards[i]);
  EXPECT_EQ(ladder.bound(), Bound(PatternSplit::k555));
}

// The caller's loop of a single board (vask/optimal_report.cpp): a quarter of the budget
// first where the last climb is worth starting ahead, then the climb started ahead while the
// board goes on on its step.
std::optional<OptimalSolution> solve_alone(BoundLadder* ladder, PackedBoard board,
                                           bool* started_ahead) {
  *started_ahead = false;
  for (;;) {
    const size_t step = ladder->step();
    const bool early = !*started_ahead && ladder->worth_climbing_ahead(step);
    const uint64_t cap = early ? std::max<uint64_t>(1, ladder->solve_budget(step) / 4) : 0;
    const BoundLadder::Attempt attempt = ladder->attempt(board, {}, cap);
    if (attempt.solution) return attempt.solution;
    if (early && ladder->climb_ahead(attempt.step)) {
      *started_ahead = true;
      continue;
    }
    ladder->climb(attempt.step);
  }
}

TEST(BoardsOnALadder, ALastBuildStartedAheadWhileTheBoardGoesOn) {
  const ScratchDir dir;
  TableRequest request = test_tables();
  request.dir = dir.path;
  request.threads = BoundLadder::kAheadThreads;
  // The 5-5-5 step is a build: one solve may spend 40 000 nodes on the plain bound, the first
  // attempt a quarter of that.
  std::vector<BoundStep> steps = two_steps(uint64_t{1} << 40, 4e-3);
  steps[1].build = true;
  {
    BoundLadder ladder(steps, request);
    EXPECT_TRUE(ladder.worth_climbing_ahead(0));
    bool ahead = false;
    expect_same_answer(solve_alone(&ladder, pack_board(k22.board), &ahead), k22);
    EXPECT_FALSE(ahead) << "a board solved within the quarter starts nothing";
    expect_same_answer(solve_alone(&ladder, pack_board(k45b.board), &ahead), k45b);
    EXPECT_TRUE(ahead);
    EXPECT_EQ(ladder.bound(), Bound(PatternSplit::k555));
  }
  // Fewer threads than kAheadThreads: the climb is made when the budget is spent, no sooner.
  request.threads = BoundLadder::kAheadThreads - 1;
  BoundLadder few(steps, request);
  EXPECT_FALSE(few.worth_climbing_ahead(0));
  // A climb that loads is never started ahead.
  request.threads = BoundLadder::kAheadThreads;
  BoundLadder loads(two_steps(uint64_t{1} << 40, 4e-3), request);
  EXPECT_FALSE(loads.worth_climbing_ahead(0));
}

// A board the plain bound solves within its budget is answered on it, whether or not the climb
// started ahead has ended by then.
TEST(BoardsOnALadder, TheBoardGoesOnOnItsStepWhileTheClimbStartedAheadBuilds) {
  const ScratchDir dir;
  TableRequest request = test_tables();
  request.dir = dir.path;
  request.threads = BoundLadder::kAheadThreads;
  // A quarter of the solve's budget is 250 000 nodes; the board takes 762 211 on the plain bound.
  std::vector<BoundStep> steps = two_steps(uint64_t{1} << 40, 0.1);
  steps[1].build = true;
  BoundLadder ladder(steps, request);
  bool ahead = false;
  const std::optional<OptimalSolution> got = solve_alone(&ladder, pack_board(k45b.board), &ahead);
  expect_same_answer(got, k45b);
  EXPECT_TRUE(ahead);
  EXPECT_EQ(got->nodes, solve_optimal(pack_board(k45b.board))->nodes) << "on the plain bound";
}

TEST(BoardsOnALadder, OneStepIsTheBoundGiven) {
  BoundLadder ladder(nullptr);
  expect_same_answer(ladder.solve(pack_board(k45b.board)), k45b);
  EXPECT_EQ(ladder.bound(), std::nullopt);
  // The caller's cancel stops a solve on the last step too.
  const std::atomic<bool> cancel{true};
  SolveLimits limits;
  limits.cancel = &cancel;
  const BoundLadder::Attempt stopped = ladder.attempt(pack_board(k45b.board), limits);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.solution.has_value());
}

}  // namespace
