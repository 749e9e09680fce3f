// The distance tables kept on disk: a damaged file of any kind is found out, reported once and
// rebuilt, never used; a kept table loads without a word; a table that cannot fit is refused
// before anything is read or built. The 3x3 table stands in for the kept sizes (keep_from 0):
// the files of every size go through the same code.
#include "small/distance_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "support/files.h"
#include "tables/table_folder.h"

namespace {

DistanceRequest request_in(const std::string& dir, BoardSize size = {3, 3}) {
  DistanceRequest request;
  request.size = size;
  request.dir = dir;
  request.program = "test";
  request.keep_from = 0;
  return request;
}

std::unique_ptr<const DistanceTable> obtain(const DistanceRequest& request, std::string* err) {
  std::string refusal;
  testing::internal::CaptureStderr();
  std::unique_ptr<const DistanceTable> table = obtain_distance_table(request, &refusal);
  *err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(refusal, "");
  return table;
}

// Rewrites the cells of the file at `path` with `cells` and a checksum that matches them, so
// that only the content can tell the damage.
void rewrite_cells(const std::string& path, BoardSize size, std::string cells) {
  const TableFileKind kind = distance_file_kind(size);
  ASSERT_EQ(save_table_file(path, kind, reinterpret_cast<const uint8_t*>(cells.data())), 0);
}

// Beside the damages any kept file can suffer: the file of another size in its place, and sound
// checksums over cells that are no table.
const std::vector<FileDamage> kOwnDamages = {
    // The table of 2x5 has more boards than 3x3's, and so another size: renamed into place,
    // its length gives it away.
    {"OtherSizesFile",
     [](const std::string& p, const std::string& dir) {
       ASSERT_EQ(std::rename((dir + "/" + distance_file_name({2, 5})).c_str(), p.c_str()), 0);
     }},
    // Every distance one more (no goal), and a board left unseen.
    {"NoGoal",
     [](const std::string& p, const std::string&) {
       std::string cells = file_content(p).substr(64);
       for (size_t i = 0; i < 181440; ++i)
         ++cells[i];
       rewrite_cells(p, {3, 3}, cells);
     }},
    {"BoardUnseen",
     [](const std::string& p, const std::string&) {
       std::string cells = file_content(p).substr(64);
       cells[77] = static_cast<char>(kUnseen);
       rewrite_cells(p, {3, 3}, cells);
     }},
    // The same cells, checksums sound, under the header of another shape: 3x4 and 2x6 have the
    // same boards and the same file length, and only the header tells them apart.
    {"OtherShapeOfTheSameLength",
     [](const std::string& p, const std::string&) {
       const std::string cells = file_content(p).substr(64);
       TableFileKind kind = distance_file_kind({3, 3});
       kind.shape = 1;
       kind.detail[0] = 9;
       ASSERT_EQ(save_table_file(p, kind, reinterpret_cast<const uint8_t*>(cells.data())), 0);
     }},
};

class DamagedDistanceTable : public testing::TestWithParam<FileDamage> {};

TEST_P(DamagedDistanceTable, IsRebuiltNeverUsed) {
  const std::string dir = new_temp_dir();
  std::string err;
  const std::unique_ptr<const DistanceTable> original = obtain(request_in(dir), &err);
  ASSERT_NE(original, nullptr);
  ASSERT_NE(obtain(request_in(dir, {5, 2}), &err), nullptr);  // keeps the 2x5 file too
  const std::string path = dir + "/" + distance_file_name({3, 3});
  GetParam().apply(path, dir);
  const std::unique_ptr<const DistanceTable> rebuilt = obtain(request_in(dir), &err);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(err.find("test: distance table " + path + " is damaged ("), std::string::npos) << err;
  EXPECT_NE(err.find("; building it again\n"), std::string::npos) << err;
  EXPECT_TRUE(rebuilt->cells == original->cells);
  EXPECT_EQ(rebuilt->layers, original->layers);
  // The file is whole again: the next run loads it without a word.
  const std::unique_ptr<const DistanceTable> again = obtain(request_in(dir), &err);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(again->cells == original->cells);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDistanceTable,
                         testing::ValuesIn(file_damages_with(kOwnDamages)),
                         [](const testing::TestParamInfo<FileDamage>& info) {
                           return std::string(info.param.name);
                         });

TEST(DistanceSource, TheTransposedSizeSharesTheFileAndSmallSizesAreNotKept) {
  const std::string dir = new_temp_dir();
  std::string err;
  ASSERT_NE(obtain(request_in(dir, {3, 2}), &err), nullptr);
  struct stat st {};
  EXPECT_EQ(stat((dir + "/distance-2x3.tbl").c_str(), &st), 0);
  EXPECT_EQ(distance_file_name({3, 2}), "distance-2x3.tbl");
  ASSERT_NE(obtain(request_in(dir, {2, 3}), &err), nullptr);
  EXPECT_EQ(err, "");
  DistanceRequest unkept = request_in(dir, {3, 3});
  unkept.keep_from = kKeptTableBoards;
  ASSERT_NE(obtain(unkept, &err), nullptr);
  EXPECT_NE(stat((dir + "/distance-3x3.tbl").c_str(), &st), 0);
}

TEST(DistanceSource, AFolderThatCannotBeMadeStillGivesTheTable) {
  const std::string dir = new_temp_dir();
  ASSERT_EQ(std::fclose(std::fopen((dir + "/file").c_str(), "w")), 0);
  std::string err;
  const std::unique_ptr<const DistanceTable> table = obtain(request_in(dir + "/file/below"), &err);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->diameter(), 31);
  EXPECT_NE(err.find("cannot make the table folder " + dir + "/file/below: Not a directory"),
            std::string::npos)
      << err;
}

TEST(DistanceSource, RefusedUpFrontWhenTheCellsCannotFit) {
  const std::string dir = new_temp_dir();
  DistanceRequest request = request_in(dir, {4, 3});
  // A data limit of 100 MB with 10 MB held: the 3x4 cells (230 MB) cannot fit.
  const MemoryBudget budget(Footprint{kUnlimited, 100 << 20, kUnlimited},
                            Footprint{0, 10 << 20, 0});
  request.budget = &budget;
  std::string refusal;
  bool up_front = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(obtain_distance_table(request, &refusal, &up_front), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(up_front);
  EXPECT_EQ(refusal.rfind("not enough memory for the 3x4 distance table: it needs about ", 0), 0u)
      << refusal;
  EXPECT_NE(refusal.find("(the data limit)"), std::string::npos) << refusal;
  struct stat st {};
  EXPECT_NE(stat((dir + "/distance.lock").c_str(), &st), 0);
  // With room for it, the same request builds the table.
  const MemoryBudget roomy(Footprint{kUnlimited, 400 << 20, kUnlimited}, Footprint{0, 10 << 20, 0});
  DistanceRequest small = request_in(dir, {3, 3});
  small.budget = &roomy;
  EXPECT_NE(obtain_distance_table(small, &refusal), nullptr);
}

}  // namespace

// While another holds the folder's lock (here a lock of the test's own, as a process building
// the table would hold it), a request waits, saying so, and goes on once it is let go.
TEST(DistanceSource, WaitsForTheFoldersLock) {
  const std::string dir = new_temp_dir();
  std::atomic<bool> done{false};
  std::unique_ptr<const DistanceTable> table;
  std::string err;
  {
    auto lock = std::make_unique<FolderLock>(dir, "distance.lock", "test", "a table", false);
    testing::internal::CaptureStderr();
    std::thread waiting([&] {
      DistanceRequest request = request_in(dir);
      request.progress = true;
      std::string refusal;
      table = obtain_distance_table(request, &refusal);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
    lock.reset();
    waiting.join();
    err = testing::internal::GetCapturedStderr();
  }
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->diameter(), 31);
  EXPECT_NE(err.find("test: waiting for another process building a distance table in " + dir),
            std::string::npos)
      << err;
}
