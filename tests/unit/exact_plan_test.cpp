// The plan of an exact run on fixed budgets and cores, judged by what it decides: a refusal quotes
// the least figure the run fits in, the tables step down to the strongest that fits and no
// further, the threads are lowered to what fits unless -j holds them, and a deep sample counts
// each thread's searches as they are measured.
#include "puzzles/exact_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/table_options.h"
#include "support/measured_memory.h"
#include "support/shared_inputs.h"

namespace {

constexpr uint64_t kMB = 1000 * 1000;

// What the process holds when it plans, in every budget of these tests.
constexpr Footprint kUsed{4 * kMB, 12 * kMB, 30 * kMB};

constexpr KeptSplits kNothingKept{true, false, false, false};
constexpr KeptSplits k78Kept{true, false, false, true};

// A budget of the limits given (kUnlimited for none) beside kUsed.
MemoryBudget budget_of(uint64_t resident, uint64_t data, uint64_t address) {
  return MemoryBudget(Footprint{resident, data, address}, kUsed);
}

const MemoryBudget kUnlimitedBudget = budget_of(kUnlimited, kUnlimited, kUnlimited);

// The limit of one kind, the others without one.
MemoryBudget budget_limiting(Shortfall::Limit kind, uint64_t bytes) {
  return budget_of(kind == Shortfall::Limit::kMemory ? bytes : kUnlimited,
                   kind == Shortfall::Limit::kData ? bytes : kUnlimited,
                   kind == Shortfall::Limit::kAddress ? bytes : kUnlimited);
}

// The options of `puzzles --exact D [--sample N --seed 1] [-j T] [--tables X]`.
PuzzlesOptions options_of(int depth, uint64_t sample, int threads, const char* tables) {
  PuzzlesOptions options;
  options.exact = depth;
  options.sample = sample;
  options.seed_given = sample > 0;
  options.seed = 1;
  options.threads = threads;
  options.max_hours = 0;
  if (*tables != '\0') parse_table_choice(tables, &options.tables);
  return options;
}

struct Run {
  const char* name;
  PuzzlesOptions options;
  KeptSplits kept;
};

void PrintTo(const Run& run, std::ostream* out) {
  *out << run.name;
}

class LeastFigure : public testing::TestWithParam<std::tuple<Run, Shortfall::Limit>> {};

// Refused under a limit far too small, the run quotes a figure; under exactly that figure it
// goes ahead (on whatever threads and tables fit), and one byte less is refused again.
TEST_P(LeastFigure, TheRefusalQuotesTheLeastFigureThatFits) {
  const auto& [run, kind] = GetParam();
  constexpr int kCores = 8;
  const uint64_t used = kind == Shortfall::Limit::kMemory ? kUsed.resident
                        : kind == Shortfall::Limit::kData ? kUsed.data
                                                          : kUsed.address;
  const ExactPlan refused =
      plan_exact_run(run.options, budget_limiting(kind, used + kMB), kCores, run.kept);
  ASSERT_EQ(refused.refusal, PlanRefusal::kMemory);
  ASSERT_TRUE(refused.shortfall.has_value());
  EXPECT_EQ(refused.shortfall->limit, kind);
  const uint64_t least = refused.shortfall->needed;
  EXPECT_GT(least, used + kMB);
  const ExactPlan fits =
      plan_exact_run(run.options, budget_limiting(kind, least), kCores, run.kept);
  EXPECT_EQ(fits.refusal, PlanRefusal::kNone) << least;
  const ExactPlan short_of =
      plan_exact_run(run.options, budget_limiting(kind, least - 1), kCores, run.kept);
  EXPECT_EQ(short_of.refusal, PlanRefusal::kMemory);
  // What fits is the run's weakest choice unless -j holds its threads.
  if (run.options.threads == 0) {
    EXPECT_EQ(fits.threads, 1);
  } else {
    EXPECT_EQ(fits.threads, std::min(run.options.threads, kCores));
  }
  EXPECT_FALSE(fits.with_tables);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LeastFigure,
    testing::Combine(
        testing::Values(Run{"Layer22", options_of(22, 0, 0, ""), kNothingKept},
                        Run{"Layer22OnFourThreads", options_of(22, 0, 4, ""), kNothingKept},
                        Run{"SampleOfTheLayer", options_of(24, 50, 0, ""), kNothingKept},
                        Run{"SampleThatRepaysTables", options_of(40, 300, 0, ""), kNothingKept},
                        Run{"SampleOnForcedTables", options_of(45, 9, 2, "5-5-5"), kNothingKept},
                        Run{"DeepSampleOnKeptTables", options_of(60, 5, 0, "7-8"), k78Kept}),
        testing::Values(Shortfall::Limit::kMemory, Shortfall::Limit::kData,
                        Shortfall::Limit::kAddress)),
    [](const auto& info) {
      const Shortfall::Limit kind = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) +
             (kind == Shortfall::Limit::kMemory ? "UnderMemory"
              : kind == Shortfall::Limit::kData ? "UnderData"
                                                : "UnderAddressSpace");
    });

// The data figure of a plan with nothing limited.
uint64_t data_of(const PuzzlesOptions& options, const KeptSplits& kept, int cores) {
  const ExactPlan plan = plan_exact_run(options, kUnlimitedBudget, cores, kept);
  EXPECT_EQ(plan.refusal, PlanRefusal::kNone);
  return plan.data_bytes;
}

struct StepDown {
  const char* name;
  const char* forced;  // --tables
  KeptSplits kept;
  const char* within;  // the tables whose figure the data limit is set to ("none": the plain bound)
  Bound stands_on;     // what the sample then stands on
};

void PrintTo(const StepDown& c, std::ostream* out) {
  *out << c.name;
}

class TablesStepDown : public testing::TestWithParam<StepDown> {};

// A sample on one thread given a data limit of exactly what it needs on weaker tables stands on
// the strongest that fit, by the steps 7-8 -> 6-6-3 -> none and 6-6-3 or 5-5-5 -> none, with the
// figures of the tables it wanted; given what it needs on those, it stands on them.
TEST_P(TablesStepDown, ToTheStrongestThatFits) {
  const StepDown& c = GetParam();
  const PuzzlesOptions wanted = options_of(50, 4, 1, c.forced);
  const uint64_t limit = data_of(options_of(50, 4, 1, c.within), c.kept, 4);
  const MemoryBudget budget = budget_of(kUnlimited, limit, kUnlimited);
  const ExactPlan plan = plan_exact_run(wanted, budget, 4, c.kept);
  ASSERT_EQ(plan.refusal, PlanRefusal::kNone);
  EXPECT_EQ(plan.tables_wanted, forced_bound(wanted.tables));
  EXPECT_EQ(plan.tables, c.stands_on) << bound_name(plan.tables);
  ASSERT_TRUE(plan.tables_shortfall.has_value());
  EXPECT_GT(plan.tables_shortfall->needed, limit);
  EXPECT_EQ(plan.tables_shortfall->allowed, limit);
  EXPECT_LE(plan.data_bytes, limit);
  const uint64_t enough = data_of(wanted, c.kept, 4);
  EXPECT_EQ(plan.tables_shortfall->needed, enough);
  EXPECT_EQ(plan_exact_run(wanted, budget_of(kUnlimited, enough, kUnlimited), 4, c.kept).tables,
            plan.tables_wanted);
}

INSTANTIATE_TEST_SUITE_P(Cases, TablesStepDown,
                         testing::Values(StepDown{"KeptLargeTablesToTheBuildOfTheMiddleOnes", "7-8",
                                                  k78Kept, "6-6-3", PatternSplit::k663},
                                         StepDown{"LargeTablesToThePlainBound", "7-8", kNothingKept,
                                                  "5-5-5", std::nullopt},
                                         StepDown{"MiddleTablesToThePlainBound", "6-6-3",
                                                  kNothingKept, "5-5-5", std::nullopt},
                                         StepDown{"SmallTablesToThePlainBound", "5-5-5",
                                                  kNothingKept, "none", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a data limit of what the run needs on three threads, a run without -j goes on three,
// saying so in its plan; with -j it is refused, with the -j that would fit. With the tables asked
// for, the strongest fits before more threads.
TEST(ThreadsOfThePlan, LoweredToWhatFitsUnlessAsked) {
  constexpr int kCores = 8;
  const uint64_t three = data_of(options_of(22, 0, 3, ""), kNothingKept, kCores);
  const MemoryBudget budget = budget_of(kUnlimited, three, kUnlimited);
  const ExactPlan lowered = plan_exact_run(options_of(22, 0, 0, ""), budget, kCores, kNothingKept);
  EXPECT_EQ(lowered.refusal, PlanRefusal::kNone);
  EXPECT_EQ(lowered.threads, 3);
  EXPECT_TRUE(lowered.threads_lowered);
  EXPECT_NE(plan_line(lowered).find("on 3 threads (as many as the memory limits leave room for)"),
            std::string::npos)
      << plan_line(lowered);
  const ExactPlan asked = plan_exact_run(options_of(22, 0, 8, ""), budget, kCores, kNothingKept);
  EXPECT_EQ(asked.refusal, PlanRefusal::kMemory);
  EXPECT_EQ(asked.threads_that_fit, 3);
  const std::vector<std::string> lines = refusal_lines(asked);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "-j 3 would fit");

  // Room for the kept 7-8 tables on one thread: they stay, on that thread.
  const uint64_t one = data_of(options_of(60, 5, 1, "7-8"), k78Kept, kCores);
  const ExactPlan strongest = plan_exact_run(
      options_of(60, 5, 0, "7-8"), budget_of(kUnlimited, one, kUnlimited), kCores, k78Kept);
  EXPECT_EQ(strongest.tables, Bound(PatternSplit::k78));
  EXPECT_EQ(strongest.threads, 1);
}

// A sample deep past the median counts, for each thread past the first, the memory its tests of
// candidates take as measured: the figure of a sample large enough to keep 15 threads testing
// exceeds that on one thread by at least 14 times what one test takes at that depth.
TEST(DeepSample, CountsEachThreadsSearches) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is no part of the figure";
#endif
  constexpr int kDepth = 60;
  const uint64_t measured = distance_test_bytes(kDepth, &tables_of(PatternSplit::k555));
  ASSERT_NE(measured, kUnmeasured);
  ASSERT_GT(measured, kMB) << "the bounded-cost search's memory";
  const auto resident = [&](int threads) {
    const ExactPlan plan = plan_exact_run(options_of(kDepth, 1000, threads, "none"),
                                          kUnlimitedBudget, 15, kNothingKept);
    EXPECT_EQ(plan.threads, threads);
    return plan.memory_bytes;
  };
  EXPECT_GE(resident(15) - resident(1), 14 * measured);
}

// The lines a user reads: singular and plural, the bytes in one unit, the sample named as such.
TEST(PlanLines, SayWhatIsWrittenInOneUnit) {
  const ExactPlan one =
      plan_exact_run(options_of(40, 1, 1, "none"), kUnlimitedBudget, 4, kNothingKept);
  const std::string line = plan_line(one);
  EXPECT_EQ(line.rfind("1 board of layer 40 by rejection on the plain bound: ", 0), 0u) << line;
  EXPECT_NE(line.find(" on 1 thread"), std::string::npos) << line;
  EXPECT_EQ(line.find("MiB"), std::string::npos) << line;
  // Refused for its time, a sample names the option that lifts the limit.
  PuzzlesOptions hours = options_of(74, 1, 1, "none");
  hours.max_hours = 1;
  const ExactPlan long_one = plan_exact_run(hours, kUnlimitedBudget, 4, kNothingKept);
  ASSERT_EQ(long_one.refusal, PlanRefusal::kSample);
  const std::vector<std::string> said = refusal_lines(long_one);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said[0].rfind("1 board at distance 74 would take about ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find(" hours on 1 thread, more than --max-hours 1 allows (--max-hours 0 "
                         "lifts the limit); nothing was written"),
            std::string::npos)
      << said[0];
  const std::optional<std::string> full = room_refusal(
      plan_exact_run(options_of(30, 500, 2, ""), kUnlimitedBudget, 4, kNothingKept), 100, "out");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->rfind("a sample of 500 boards ", 0), 0u) << *full;
  EXPECT_EQ(full->find("layer 30"), std::string::npos) << *full;
}

}  // namespace
