// Which tables fit a run's memory budget: what a split's tables take, as a real limit finds it
// (a load or a build given exactly that much room succeeds), and the strongest split, with the
// threads beside it, that a budget of fixed figures lets a run have.
#include "tables/table_fit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/shared_inputs.h"
#include "tables/pattern_file.h"
#include "tables/pattern_source.h"

namespace {

struct Getting {
  const char* name;
  PatternSplit split;
  bool kept;
};

void PrintTo(const Getting& c, std::ostream* out) {
  *out << c.name;
}

class UnderARealLimit : public testing::TestWithParam<std::tuple<Getting, bool>> {
 protected:
  void SetUp() override {
#ifdef PUZZLES_SANITIZED
    GTEST_SKIP() << "the sanitizers' own memory is no part of the tables' figure";
#endif
  }
};

// In the child: with the data (or address-space) limit at what the process holds plus the
// footprint of `split` from `dir`, the tables are had; exits 0 when they are, 2 when not.
[[noreturn]] void get_under_limit(PatternSplit split, const std::string& dir, bool address) {
  // The build runs on the calling thread alone, in an arena that starts no thread of TBB's, made
  // before the limit is set: TBB's scheduler is the libraries' memory, not the tables'.
  tbb::task_arena arena(1, 1);
  arena.execute([] {});
  const MemoryBudget now = MemoryBudget::of_this_process();
  const Footprint need = table_footprint(split, pattern_tables_kept(split, dir));
  Footprint limits = now.limits();
  uint64_t& limit = address ? limits.address : limits.data;
  limit = address ? now.used().address + need.address : now.used().data + need.data;
  const rlimit set{limit, limit};
  if (setrlimit(address ? RLIMIT_AS : RLIMIT_DATA, &set) != 0) _exit(20);
  const MemoryBudget budget(limits, now.used());
  TableRequest request;
  request.split = split;
  request.dir = dir;
  request.program = "test";
  request.budget = &budget;
  request.may_step_down = false;
  std::unique_ptr<const PatternTables> tables;
  arena.execute([&] { tables = obtain_pattern_tables(request); });
  _exit(tables != nullptr && tables->split == split ? 0 : 2);
}

// With the data (or address-space) limit at what the process holds plus the split's footprint,
// the tables are had as asked: the whole footprint is room enough, huge pages and all.
TEST_P(UnderARealLimit, TheTablesFitTheirFootprint) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto& [c, address] = GetParam();
  const std::string dir = new_temp_dir();
  if (c.kept) {
    tables_of(c.split);  // kept in the test tables' folder
    const SplitLayout& layout = split_layout(c.split);
    for (int g = 0; g < layout.groups; ++g) {
      const std::string name = pattern_file_name(layout.group[g]);
      std::filesystem::copy_file(test_table_dir() + "/" + name, dir + "/" + name);
    }
  }
  ASSERT_EQ(pattern_tables_kept(c.split, dir), c.kept);
  EXPECT_EXIT(get_under_limit(c.split, dir, address), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Splits, UnderARealLimit,
    testing::Combine(testing::Values(Getting{"Load555", PatternSplit::k555, true},
                                     Getting{"Load663", PatternSplit::k663, true},
                                     Getting{"Build555", PatternSplit::k555, false},
                                     Getting{"Build663", PatternSplit::k663, false}),
                     testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "UnderItsAddressSpace" : "UnderItsData");
    });

// A budget with nothing used and room for exactly `room` (kUnlimited kinds without a limit).
MemoryBudget room_of(const Footprint& room) {
  return MemoryBudget(room, Footprint{});
}

constexpr KeptSplits kNothingKept{true, false, false, false};

// The bound strongest_table_fit gives `asked` for one thread in `room`, std::nullopt when none
// fits.
Bound fitting(Bound asked, const Footprint& room, const KeptSplits& kept = kNothingKept) {
  TableFitRequest request;
  request.asked = asked;
  request.kept = kept;
  const TableFit fit = strongest_table_fit(request, room_of(room));
  return fit.fits ? fit.bound : std::nullopt;
}

constexpr Footprint kNoLimit{kUnlimited, kUnlimited, kUnlimited};

TEST(TableFit, StrongestSplitThatFitsFromTheOneAskedDown) {
  const Footprint build78 = table_footprint(PatternSplit::k78, false);
  const Footprint build663 = table_footprint(PatternSplit::k663, false);
  const Footprint build555 = table_footprint(PatternSplit::k555, false);
  EXPECT_EQ(fitting(PatternSplit::k78, kNoLimit), PatternSplit::k78);
  EXPECT_EQ(fitting(PatternSplit::k78, build78), PatternSplit::k78);
  // Each kind alone is enough to step down.
  for (uint64_t Footprint::*kind : {&Footprint::resident, &Footprint::data, &Footprint::address}) {
    Footprint room = kNoLimit;
    room.*kind = build78.*kind - 1;
    EXPECT_EQ(fitting(PatternSplit::k78, room), PatternSplit::k663);
  }
  // 7-8 -> 6-6-3 -> none: 5-5-5 is never a step down, though it would fit.
  Footprint tight = build663;
  tight.resident -= 1;
  ASSERT_TRUE(room_of(tight).fits(build555));
  EXPECT_EQ(fitting(PatternSplit::k78, tight), std::nullopt);
  EXPECT_EQ(fitting(PatternSplit::k663, tight), std::nullopt);
  EXPECT_EQ(fitting(PatternSplit::k555, tight), PatternSplit::k555);
  EXPECT_EQ(fitting(PatternSplit::k663, build78), PatternSplit::k663);  // never stronger than asked
  // Kept tables are a load, which fits where their build does not.
  const Footprint load78 = table_footprint(PatternSplit::k78, true);
  EXPECT_LT(load78.data, build78.data);
  EXPECT_EQ(fitting(PatternSplit::k78, load78, KeptSplits{true, false, false, true}),
            PatternSplit::k78);
  EXPECT_EQ(fitting(PatternSplit::k78, load78), PatternSplit::k663);
}

TEST(TableFit, ThreadsAreLoweredForTheStrongestSplitOnlyWhenTheyMayBe) {
  TableFitRequest request;
  request.asked = PatternSplit::k78;
  request.threads = 8;
  request.per_thread = Footprint{1000, 5000, 5000};
  // Room for the 7-8 build and three threads past the first.
  Footprint room = table_footprint(PatternSplit::k78, false);
  room.resident += 3 * 1000;
  room.data += 3 * 5000 + 4999;
  room.address += 3 * 5000 + 4999;
  request.may_lower_threads = true;
  TableFit fit = strongest_table_fit(request, room_of(room));
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.bound, PatternSplit::k78);
  EXPECT_EQ(fit.threads, 4);
  // With the threads fixed (-j 8), the tables step down instead.
  request.may_lower_threads = false;
  fit = strongest_table_fit(request, room_of(room));
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.bound, PatternSplit::k663);
  EXPECT_EQ(fit.threads, 8);
  // Without room for the threads even with no tables, nothing fits.
  fit = strongest_table_fit(request, room_of(Footprint{1000, 1000, 1000}));
  EXPECT_FALSE(fit.fits);
  // One thread needs nothing past the first.
  request.threads = 1;
  fit = strongest_table_fit(request, room_of(Footprint{1000, 1000, 1000}));
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.bound, std::nullopt);
}

}  // namespace
