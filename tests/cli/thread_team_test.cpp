// The team of threads a run works on: its helpers start before the work and are the only
// threads the work's tasks get (TBB starts none of its own for it, at any time), and where
// fewer start than asked for, the work is done on those, with the same result.
#include "cli/thread_team.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "budget/figures.h"
#include "budget/footprint.h"
#include "budget/memory_budget.h"

namespace {

// The threads of this process now.
int threads_now() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// A sum spread over TBB's tasks, checked against its closed form by the caller.
uint64_t spread_sum(uint64_t n) {
  return tbb::parallel_reduce(
      tbb::blocked_range<uint64_t>(0, n, 1000), uint64_t{0},
      [](const tbb::blocked_range<uint64_t>& r, uint64_t sum) {
        for (uint64_t i = r.begin(); i != r.end(); ++i)
          sum += i;
        return sum;
      },
      [](uint64_t a, uint64_t b) { return a + b; });
}

TEST(ThreadTeam, ItsHelpersAreTheOnlyThreadsOfItsWork) {
  const int before = threads_now();
  {
    ThreadTeam team(4);
    EXPECT_EQ(team.size(), 4);
    EXPECT_EQ(team.start_error(), 0);
    // While the work runs, and after it, the process has the team's threads and no more:
    // every task ran on the team, and nothing started a thread of TBB's.
    std::atomic<int> most{0};
    team.run([&] {
      tbb::parallel_for(0, 64, [&](int) {
        const int now = threads_now();
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
      });
      EXPECT_EQ(tbb::this_task_arena::max_concurrency(), 4);
      EXPECT_EQ(spread_sum(1000000), uint64_t{999999} * 1000000 / 2);
    });
    EXPECT_EQ(most.load(), before + 3);
    EXPECT_EQ(threads_now(), before + 3);
  }
  EXPECT_EQ(threads_now(), before);  // the helpers ended with the team
}

TEST(ThreadTeam, OneThreadWorksAlone) {
  const int before = threads_now();
  ThreadTeam team(1);
  EXPECT_EQ(team.size(), 1);
  team.run([&] {
    EXPECT_EQ(spread_sum(100000), uint64_t{99999} * 100000 / 2);
    EXPECT_EQ(threads_now(), before);
  });
}

// In the child: under a data limit that leaves room for about two helpers' stacks, a team of
// eight starts what fits and does the work on those; exits 0 when all is as it should be.
[[noreturn]] void team_under_a_data_limit() {
  std::ifstream status("/proc/self/status");
  std::string line;
  uint64_t data = 0;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) data = std::stoull(line.substr(7)) * 1024;
  // TBB's scheduler takes some 7 MB of data when the first arena starts; each helper its
  // 4 MiB stack and a little more.
  rlimit limit{};
  getrlimit(RLIMIT_DATA, &limit);
  limit.rlim_cur = data + (uint64_t{7} << 20) + 2 * kHelperStackBytes + kHelperStackBytes / 2;
  if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(20);
  ThreadTeam team(8);
  if (team.size() >= 8) _exit(21);
  if (team.start_error() != EAGAIN && team.start_error() != ENOMEM) _exit(22);
  uint64_t sum = 0;
  int concurrency = 0;
  team.run([&] {
    sum = spread_sum(1000000);
    concurrency = tbb::this_task_arena::max_concurrency();
  });
  if (sum != uint64_t{999999} * 1000000 / 2) _exit(23);
  // The arena is as wide as the team that started, so that work sized by it (a sampler asked
  // for the team's threads) runs on it.
  if (concurrency != team.size()) _exit(24);
  std::fprintf(stderr, "%d of 8\n", team.size());
  _exit(0);
}

TEST(ThreadTeam, GoesOnWithTheHelpersThatStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(team_under_a_data_limit(), testing::ExitedWithCode(0), "^[1-7] of 8\n$");
}

// In the child: under a data limit with room for the libraries' start and three threads and a
// half past the first, the memory budget says four threads fit, and a team of four starts them
// all and works on them; exits 0 when all is as it should be.
[[noreturn]] void budgeted_team_under_a_data_limit() {
  const MemoryBudget before = MemoryBudget::of_this_process();
  rlimit limit{};
  getrlimit(RLIMIT_DATA, &limit);
  limit.rlim_cur =
      before.used().data + kTeamStartBytes + 3 * kThreadReservedBytes + kThreadReservedBytes / 2;
  if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(20);
  const MemoryBudget budget = MemoryBudget::of_this_process();
  const int fit = budget.threads_that_fit(mapped(kLibraryStartResident, kTeamStartBytes),
                                          mapped(kBuildThreadResident, kThreadReservedBytes), 64);
  ThreadTeam team(fit);
  uint64_t sum = 0;
  team.run([&] { sum = spread_sum(1000000); });
  if (sum != uint64_t{999999} * 1000000 / 2) _exit(23);
  std::fprintf(stderr, "%d fit, %d started\n", fit, team.size());
  _exit(0);
}

// The threads the memory budget says fit a data limit, with the figures every run counts for
// the libraries and each thread, all start under that limit.
TEST(ThreadTeam, TheThreadsTheBudgetFitsAllStart) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is no part of the figures";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(budgeted_team_under_a_data_limit(), testing::ExitedWithCode(0),
              "^4 fit, 4 started\n$");
}

}  // namespace
