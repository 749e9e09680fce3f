// The pattern tables' files as runs meet them: damaged ones found out, rebuilt with one line
// and whole again; names that are no file; a missing file is no damage, and kept tables load
// without a word; a build stopped part way takes back the files it made.
#include "tables/pattern_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "tables/pattern_source.h"
#include "tables/pattern_tables.h"

namespace {

// Damaged files of one table: each is found out when read, rebuilt with one line on stderr,
// and the rebuilt file is whole again.
struct Damage {
  const char* name;
  void (*apply)(const std::string& path, const std::string& dir);
};

void patch(const std::string& path, long offset, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, offset, SEEK_SET);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

const Damage kDamages[] = {
    {"CellFlipped", [](const std::string& p, const std::string&) { patch(p, 64 + 4000, "\x5a"); }},
    {"Truncated",
     [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), 64 + 99), 0); }},
    {"Empty",
     [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
    {"OtherVersion",
     [](const std::string& p, const std::string&) { patch(p, 8, std::string("\x07\0\0\0", 4)); }},
    // Another format version whose header is otherwise sound, its checksum made anew.
    {"OtherVersionWithItsHeaderChecksum",
     [](const std::string& p, const std::string&) {
       std::string header = file_content(p).substr(0, 64);
       const uint32_t version = kPatternFileVersion + 1;
       std::memcpy(header.data() + 8, &version, sizeof version);
       const uint64_t sum = pattern_checksum(reinterpret_cast<const uint8_t*>(header.data()), 48);
       std::memcpy(header.data() + 48, &sum, sizeof sum);
       patch(p, 0, header);
     }},
    // Names that are no file: read without waiting (a FIFO without a writer would hold a
    // blocking open for ever), reported as damage, and replaced by the rebuilt file, never
    // written into.
    {"Fifo",
     [](const std::string& p, const std::string&) {
       ASSERT_EQ(std::remove(p.c_str()), 0);
       ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
     }},
    {"LinkToADevice",
     [](const std::string& p, const std::string&) {
       ASSERT_EQ(std::remove(p.c_str()), 0);
       ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0);
     }},
    {"OtherGroupsFile",
     [](const std::string& p, const std::string& dir) {
       ASSERT_EQ(std::rename((dir + "/pattern-478BC.tbl").c_str(), p.c_str()), 0);
     }},
};

class DamagedTable : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTable, IsRebuiltNeverUsed) {
  const std::string dir = new_temp_dir();
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = dir;
  request.threads = 2;
  request.program = "test";
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  const PatternGroup& group = split_layout(PatternSplit::k555).group[0];
  const std::string path = dir + "/" + pattern_file_name(group);
  PatternTable original{group, 0, {}};
  std::string why;
  ASSERT_EQ(load_pattern_file(path, group, &original, &why), LoadOutcome::kLoaded) << why;

  GetParam().apply(path, dir);
  PatternTable damaged{group, 0, {}};
  EXPECT_EQ(load_pattern_file(path, group, &damaged, &why), LoadOutcome::kDamaged);
  EXPECT_TRUE(damaged.cells.empty());

  testing::internal::CaptureStderr();
  const std::unique_ptr<const PatternTables> rebuilt = obtain_pattern_tables(request);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
  PatternTable again{group, 0, {}};
  ASSERT_EQ(load_pattern_file(path, group, &again, &why), LoadOutcome::kLoaded) << why;
  EXPECT_EQ(again.cells, original.cells);
  EXPECT_EQ(rebuilt->tables[0].cells, original.cells);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedTable, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

// A folder where a table's file should be cannot be replaced by the file: the tables are built
// for the run, with lines that name the real causes.
TEST(PatternFile, FolderInATablesPlaceIsDamageNamedAsSuch) {
  const std::string dir = new_temp_dir();
  const PatternGroup& group = split_layout(PatternSplit::k555).group[0];
  const std::string path = dir + "/" + pattern_file_name(group);
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = dir;
  request.program = "test";
  testing::internal::CaptureStderr();
  const std::unique_ptr<const PatternTables> tables = obtain_pattern_tables(request);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->split, PatternSplit::k555);
  EXPECT_NE(err.find("test: pattern table " + path +
                     " is damaged (it is a directory, not a file); building it again\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("test: cannot keep pattern table " + path + ": Is a directory"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("bytes"), std::string::npos) << err;
}

TEST(PatternFile, MissingIsNotDamagedAndKeptTablesLoadQuietly) {
  const std::string dir = new_temp_dir();
  const PatternGroup& group = split_layout(PatternSplit::k555).group[1];
  PatternTable table{group, 0, {}};
  std::string why;
  EXPECT_EQ(load_pattern_file(dir + "/" + pattern_file_name(group), group, &table, &why),
            LoadOutcome::kMissing);
  EXPECT_FALSE(pattern_tables_kept(PatternSplit::k555, dir));
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = dir;
  request.threads = 2;
  testing::internal::CaptureStderr();
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("building the 5-5-5"), std::string::npos);
  EXPECT_TRUE(pattern_tables_kept(PatternSplit::k555, dir));
  testing::internal::CaptureStderr();
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A build of the 6-6-3 tables stopped by its cancel flag once its first table is kept (the flag
// set while the second, a 6-tile table of a second or more on one thread, is being built): the
// request gives nothing, the file it made is taken back, the table that was kept before it began
// stays, and its one line says the build was stopped.
TEST(PatternFile, StoppedBuildTakesBackTheFilesItMade) {
  const std::string dir = new_temp_dir();
  const SplitLayout& layout = split_layout(PatternSplit::k663);
  ASSERT_EQ(layout.groups, 3);
  std::string first;  // the first table built: the largest
  std::string kept;   // the 3-tile table, kept before the build
  for (int g = 0; g < layout.groups; ++g) {
    const std::string name = pattern_file_name(layout.group[g]);
    if (layout.group[g].size == 3) {
      kept = name;
      ASSERT_EQ(save_pattern_file(dir + "/" + name, build_pattern_table(layout.group[g])), 0);
    } else if (first.empty()) {
      first = name;
    }
  }

  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::thread watch([&] {
    while (!done.load() && !std::filesystem::exists(dir + "/" + first))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancel = true;
  });
  TableRequest request;
  request.split = PatternSplit::k663;
  request.dir = dir;
  request.threads = 1;
  request.program = "test";
  request.cancel = &cancel;
  std::unique_ptr<const PatternTables> tables;
  testing::internal::CaptureStderr();
  tbb::task_arena one(1);
  one.execute([&] { tables = obtain_pattern_tables(request); });
  const std::string err = testing::internal::GetCapturedStderr();
  done = true;
  watch.join();
  ASSERT_TRUE(cancel.load()) << "the first table was never kept: " << err;
  EXPECT_EQ(tables, nullptr) << "the stop came after the last build";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kept, "pattern.lock"}));
  EXPECT_NE(err.find("test: the build of the 6-6-3 pattern tables was stopped; none of them is "
                     "kept\n"),
            std::string::npos)
      << err;
}

}  // namespace
