// Boards solved on a bound ladder: the same answers whatever the step, a climb by one hard board
// or by a batch's whole budget, many threads at once; a climb that brings nothing stronger ends
// the climb; a last climb started ahead builds on the team's threads and can be cancelled.
#include "bounds/bound_ladder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/thread_team.h"
#include "support/files.h"

namespace {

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

// The threads of this process now.
int threads_now() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// What stderr said in `text` of the step downs: the lines "... not enough memory for ...".
int step_down_lines(const std::string& text) {
  int n = 0;
  for (size_t at = text.find("not enough memory for the "); at != std::string::npos;
       at = text.find("not enough memory for the ", at + 1))
    ++n;
  return n;
}

// Three steps whose tables cannot be had, under a budget with no room at all: the climb to the
// 5-5-5 tables steps down to the plain bound, which brings nothing stronger, so the job stays on
// the plain bound with no limit from then on. It says so once, and spends the first attempt and
// one whole solve: it never climbs into a step of the same strength, nor tries the step above.
TEST(BoardsOnALadder, AClimbThatBringsNothingStrongerEndsTheClimb) {
  const ScratchDir dir;
  const MemoryBudget no_room(Footprint{}, Footprint{});
  TableRequest request = test_tables();
  request.dir = dir.path;
  request.budget = &no_room;
  // One solve may spend 10 000 nodes on the plain bound, then 100 000 on 5-5-5.
  const std::vector<BoundStep> steps = {
      BoundStep{std::nullopt, false, 0, uint64_t{1} << 40},
      BoundStep{PatternSplit::k555, true, 10000 / bound_node_rate(std::nullopt), uint64_t{1} << 40},
      BoundStep{PatternSplit::k663, true, 100000 / bound_node_rate(PatternSplit::k555), 0}};
  BoundLadder ladder(steps, request);
  testing::internal::CaptureStderr();
  const std::optional<OptimalSolution> got = ladder.solve(pack_board(k45b.board));
  const std::string err = testing::internal::GetCapturedStderr();
  expect_same_answer(got, k45b);
  EXPECT_EQ(ladder.bound(), std::nullopt);
  EXPECT_EQ(step_down_lines(err), 1) << err;
  const uint64_t plain = solve_optimal(pack_board(k45b.board))->nodes;
  EXPECT_LT(got->nodes, plain + 50000) << "the first attempt and one whole solve";
  EXPECT_FALSE(pattern_tables_kept(PatternSplit::k555, dir.path));
}

// A ladder whose last climb is a build worth starting ahead: of the plain bound and the 5-5-5
// tables built into `dir`, on four threads.
struct AheadLadder {
  ScratchDir dir;
  TableRequest request = test_tables();
  std::vector<BoundStep> steps = two_steps(uint64_t{1} << 40, 1e-3);
  AheadLadder() {
    request.dir = dir.path;
    request.threads = BoundLadder::kAheadThreads;
    steps[1].build = true;
  }
};

// The climb started ahead is a task of the run's own team: the team's helpers build the tables,
// no thread is started for it (neither one of its own nor TBB's), and the job then stands on
// them, with the same answers.
TEST(BoardsOnALadder, AClimbStartedAheadBuildsOnTheTeam) {
  AheadLadder setup;
  ThreadTeam team(BoundLadder::kAheadThreads);
  const int before = threads_now();
  testing::internal::CaptureStderr();
  team.run([&] {
    BoundLadder ladder(setup.steps, setup.request);
    ASSERT_TRUE(ladder.worth_climbing_ahead(0));
    ASSERT_TRUE(ladder.climb_ahead(0));
    EXPECT_FALSE(ladder.climb_ahead(0)) << "once";
    ladder.climb(0);  // waits for the climb started ahead, and helps it
    EXPECT_EQ(ladder.bound(), Bound(PatternSplit::k555));
    expect_same_answer(ladder.solve(pack_board(k45b.board)), k45b);
    ladder.finish_ahead();
  });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(threads_now(), before);
  EXPECT_TRUE(pattern_tables_kept(PatternSplit::k555, setup.dir.path));
  // Fewer threads than kAheadThreads: the climb is made when the budget is spent, no sooner; a
  // climb that loads is never started ahead.
  TableRequest few = setup.request;
  few.threads = BoundLadder::kAheadThreads - 1;
  std::vector<BoundStep> steps = setup.steps;
  steps[1].build = true;
  EXPECT_FALSE(BoundLadder(steps, few).worth_climbing_ahead(0));
  EXPECT_FALSE(
      BoundLadder(two_steps(uint64_t{1} << 40, 1e-3), setup.request).worth_climbing_ahead(0));
}

// A climb started ahead and cancelled before its build begins (it waits here for the folder's
// lock, which the test holds) builds nothing and keeps nothing: the job stays on its step, with
// the same answers.
TEST(BoardsOnALadder, ACancelledClimbKeepsNothing) {
  AheadLadder setup;
  const int lock = open((setup.dir.path + "/pattern.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  ThreadTeam team(BoundLadder::kAheadThreads);
  testing::internal::CaptureStderr();
  team.run([&] {
    BoundLadder ladder(setup.steps, setup.request);
    ASSERT_TRUE(ladder.climb_ahead(0));
    // A waiter on the lock is a line "N: -> FLOCK ADVISORY WRITE PID ..." of /proc/locks.
    const std::regex waiting("-> FLOCK +ADVISORY +WRITE +" + std::to_string(getpid()) + " ");
    bool waited = false;
    for (int i = 0; i < 6000 && !waited; ++i) {
      waited = std::regex_search(file_content("/proc/locks"), waiting);
      if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waited) << "the climb did not wait for the folder's lock";
    ladder.cancel_ahead();
    close(lock);
    ladder.finish_ahead();
    EXPECT_EQ(ladder.bound(), std::nullopt);
    expect_same_answer(ladder.solve(pack_board(k45.board)), k45);
  });
  testing::internal::GetCapturedStderr();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(setup.dir.path))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"pattern.lock"});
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
