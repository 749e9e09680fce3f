// The bound each job stands on: the steps of a ladder and how their budgets grow with the job's
// solvers, and the bound a job of known work repays.
#include "bounds/bound_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the two ways a job gets its bound: bound_ladder lists steps to climb, each with a budget,
// and bound_repaid picks one bound from work known in advance. Both tests run tables of cases in
// which one index, the bound's strength, reads the kept tables and the work: 0 is the plain bound
// (nullopt), then k555, k663 and k78. Getting times are compared with bound_get_seconds, so no
// expected time is written out here. Index 0 is true in every kept set, so the plain bound is
// never expected to need a build.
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
  // A ladder starts at the strongest kept bound that `strongest` allows and goes up one strength
  // at a time. With 5-5-5 kept it starts at 1 and builds 2 and 3; with all kept but 6-6-3 as the
  // cap, it is step 2 alone.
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
      // A budget of 0 means no limit. Skipping the rest here also keeps ladder[i + 1] below in
      // range.
      if (i + 1 == ladder.size()) {
        EXPECT_EQ(step.budget, 0u) << c.name << ": the last step has no limit";
        EXPECT_EQ(step_solve_budget(ladder, i), 0u);
        continue;
      }
      EXPECT_LT(step.get_seconds, ladder[i + 1].get_seconds) << c.name << " step " << i;
      // One solver: the job's budget is one solve's.
      EXPECT_GT(step.budget, 0u) << c.name << " step " << i;
      EXPECT_EQ(step_solve_budget(ladder, i), step.budget) << c.name;
    }
  }
  // Work spread over more solvers costs its wall time once: the job's budget grows with them,
  // one solve's does not.
  const std::vector<BoundStep> one = bound_ladder(kNothingKept, 1, 1);
  const std::vector<BoundStep> four = bound_ladder(kNothingKept, 1, 4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t i = 0; i + 1 < one.size(); ++i) {
    // Budgets are whole nodes, so a fraction lost in one[i] counts four times: 1000.9 cut to 1000
    // gives 4000 against 4003, still within 4.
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
  // The winner has the least getting time plus work, among the bounds no weaker than the strongest
  // kept one allowed. With {1e4, 1e3, 10, 5} the 7-8 tables save only 5 s of work over 6-6-3, less
  // than their extra build time. With 1e-6 everywhere stronger tables save no work, so there the
  // kept set decides.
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
    // The work is reported without the getting time, which stands apart in get_seconds.
    EXPECT_EQ(choice.work_seconds, c.work[s]) << c.name;
  }
}

}  // namespace
