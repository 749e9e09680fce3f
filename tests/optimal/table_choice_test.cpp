// Where the tables are kept and which of them fit: the folder from the option and the variables
// in their order, and the strongest split (with the threads beside it) that fits the room a run
// has left.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/files.h"
#include "tables/pattern_source.h"
#include "tables/table_fit.h"

namespace {

// Sets (or, for null, unsets) an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (was_)
      setenv(name_, was_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(TableFolder, OptionThenTableDirThenCacheHomeThenHome) {
  ScopedVariable table_dir_variable("PUZZLES_TABLE_DIR", "/t");
  ScopedVariable cache_home("XDG_CACHE_HOME", "/x");
  ScopedVariable home("HOME", "/h");
  TableRequest request;
  EXPECT_EQ(table_dir(request), "/t");
  request.dir = "/option";
  EXPECT_EQ(table_dir(request), "/option");
  {
    ScopedVariable unset("PUZZLES_TABLE_DIR", nullptr);
    EXPECT_EQ(default_table_dir(), "/x/puzzles");
    ScopedVariable empty("PUZZLES_TABLE_DIR", "");
    EXPECT_EQ(default_table_dir(), "/x/puzzles");
    {
      ScopedVariable relative("XDG_CACHE_HOME", "x");  // not absolute: ignored
      EXPECT_EQ(default_table_dir(), "/h/.cache/puzzles");
    }
    ScopedVariable no_cache_home("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(default_table_dir(), "/h/.cache/puzzles");
    ScopedVariable no_home("HOME", nullptr);
    EXPECT_EQ(default_table_dir(), "");
  }
}

// Room for exactly `need` and nothing more, in every kind.
TableRoom room_for(const TableNeed& need) {
  TableRoom room;
  room.memory = need.memory;
  room.data = need.data;
  room.address = need.address;
  return room;
}

// The split strongest_table_fit gives for one thread, std::nullopt when none fits.
std::optional<PatternSplit> fitting(PatternSplit asked, const std::string& dir,
                                    const TableRoom& room) {
  TableFitRequest request = table_fit_request(asked, dir);
  request.room = room;
  const TableFit fit = strongest_table_fit(request);
  return fit.fits ? fit.split : std::nullopt;
}

TEST(TableFit, NeedIsALoadWhenKeptAndABuildOtherwise) {
  const std::string kept = new_temp_dir();
  const std::string empty = new_temp_dir();
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = kept;
  request.program = "test";
  testing::internal::CaptureStderr();
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  testing::internal::GetCapturedStderr();
  const TableNeed load = table_need(PatternSplit::k555, kept);
  const TableNeed build = table_need(PatternSplit::k555, empty);
  EXPECT_TRUE(load.kept);
  EXPECT_FALSE(build.kept);
  EXPECT_EQ(load.memory, table_bytes(PatternSplit::k555));
  EXPECT_GE(build.memory, table_build_bytes(PatternSplit::k555));
  EXPECT_GE(build.data, build.memory);
  EXPECT_GE(build.address, build.memory);
  EXPECT_FALSE(table_need(PatternSplit::k78, "").kept);
  const TableFitRequest fit = table_fit_request(PatternSplit::k78, kept);
  EXPECT_EQ(fit.needs[static_cast<size_t>(PatternSplit::k555)].memory, load.memory);
  EXPECT_EQ(fit.needs[static_cast<size_t>(PatternSplit::k663)].memory,
            table_need(PatternSplit::k663, empty).memory);
}

TEST(TableFit, StrongestSplitThatFitsFromTheOneAskedDown) {
  const std::string empty = new_temp_dir();
  const TableNeed build78 = table_need(PatternSplit::k78, empty);
  const TableNeed build663 = table_need(PatternSplit::k663, empty);
  const TableNeed build555 = table_need(PatternSplit::k555, empty);
  EXPECT_EQ(fitting(PatternSplit::k78, empty, TableRoom{}), PatternSplit::k78);
  EXPECT_EQ(fitting(PatternSplit::k78, empty, room_for(build78)), PatternSplit::k78);
  // Each kind of room alone is enough to step down.
  for (int kind = 0; kind < 3; ++kind) {
    TableRoom room;
    uint64_t* short_of = kind == 0 ? &room.memory : kind == 1 ? &room.data : &room.address;
    *short_of = (kind == 0 ? build78.memory : kind == 1 ? build78.data : build78.address) - 1;
    EXPECT_EQ(fitting(PatternSplit::k78, empty, room), PatternSplit::k663) << kind;
  }
  // 7-8 -> 6-6-3 -> none: 5-5-5 is never a step down, though it would fit.
  TableRoom tight = room_for(build663);
  tight.memory -= 1;
  ASSERT_TRUE(need_fits(build555, tight));
  EXPECT_EQ(fitting(PatternSplit::k78, empty, tight), std::nullopt);
  EXPECT_EQ(fitting(PatternSplit::k663, empty, tight), std::nullopt);
  EXPECT_EQ(fitting(PatternSplit::k555, empty, tight), PatternSplit::k555);
  EXPECT_EQ(fitting(PatternSplit::k663, empty, room_for(build78)),
            PatternSplit::k663);  // never stronger than asked
}

TEST(TableFit, ThreadsAreLoweredForTheStrongestSplitOnlyWhenTheyMayBe) {
  const std::string empty = new_temp_dir();
  TableFitRequest request = table_fit_request(PatternSplit::k78, empty);
  request.threads = 8;
  request.per_thread = TableNeed{false, 1000, 5000, 5000};
  // Room for the 7-8 build and three threads past the first.
  request.room = room_for(table_need(PatternSplit::k78, empty));
  request.room.memory += 3 * 1000;
  request.room.data += 3 * 5000 + 4999;
  request.room.address += 3 * 5000 + 4999;
  request.may_lower_threads = true;
  TableFit fit = strongest_table_fit(request);
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.split, PatternSplit::k78);
  EXPECT_EQ(fit.threads, 4);
  // With the threads fixed (-j 8), the tables step down instead.
  request.may_lower_threads = false;
  fit = strongest_table_fit(request);
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.split, PatternSplit::k663);
  EXPECT_EQ(fit.threads, 8);
  // Without room for the threads even with no tables, nothing fits.
  request.room = TableRoom{1000, 1000, 1000};
  fit = strongest_table_fit(request);
  EXPECT_FALSE(fit.fits);
  // One thread needs nothing past the first.
  request.threads = 1;
  fit = strongest_table_fit(request);
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.split, std::nullopt);
}

TEST(TableFit, WeakerOfTwoBounds) {
  const std::optional<PatternSplit> none;
  EXPECT_EQ(weaker_split(PatternSplit::k78, PatternSplit::k663), PatternSplit::k663);
  EXPECT_EQ(weaker_split(PatternSplit::k555, PatternSplit::k663), PatternSplit::k555);
  EXPECT_EQ(weaker_split(PatternSplit::k78, none), none);
  EXPECT_EQ(weaker_split(none, PatternSplit::k555), none);
  EXPECT_EQ(weaker_split(PatternSplit::k78, PatternSplit::k78), PatternSplit::k78);
}

}  // namespace
