// puzzles under a process data limit: the run ends in the orderly stop with every message and
// every record out, however little memory is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

class MemoryLimitTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef PUZZLES_SANITIZED
    GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  }
};

ProgramRun generate_under_limit(const std::string& dir, const std::string& input, uint64_t limit) {
  return run_program(PUZZLES_BIN, {}, input, RunOptions{dir, limit});
}

// The screen after the stop: the work area blanked, the message, five statistics lines, and the
// filing with its two key waits on the last statistics row.
void expect_stop_report(const ProgramRun& run) {
  EXPECT_EQ(run.status, 3);
  const size_t stop = run.out.find("\n..busy..");
  ASSERT_NE(stop, std::string::npos) << run.out;
  std::string rest = run.out.substr(stop + 9);
  // A cell that could not be had says so first; a record says nothing of its own.
  const std::string cell_message = "\n **no linked list space**\n";
  if (rest.rfind(cell_message, 0) == 0) rest = rest.substr(cell_message.size());
  const std::string blanks(15 * 78, ' ');
  ASSERT_EQ(rest.rfind(blanks + "\n*** no heap space ***\n\nClock: ", 0), 0u) << rest;
  rest = rest.substr(blanks.size() + 32);
  const size_t clock_end = rest.find(".000000 \nNodes Expanded: S->G      0  Depth 0\n");
  ASSERT_NE(clock_end, std::string::npos) << rest;
  rest = rest.substr(rest.find("\nNodes Expanded: G->S "));
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      rest,
      "\nNodes Expanded: G->S +[0-9]+  Depth 0\nMoves Considered: +[0-9]+\nPuzzles generated: "
      "+[0-9]+Filing Puzzles\\.dat \\.\\.key\\? \\.\\.key\\?"))
      << rest;
}

// A smaller limit stops earlier in the same deterministic pass, so its file is the newest-first
// tail of the file of a larger limit: no record is lost, none is cut short.
TEST_F(MemoryLimitTest, DeepRunFilesTheTailOfWhatItTook) {
  const std::string small_dir = new_temp_dir();
  const std::string large_dir = new_temp_dir();
  const ProgramRun small = generate_under_limit(small_dir, "25\nab", 6 * kMiB);
  const ProgramRun large = generate_under_limit(large_dir, "25\nab", 8 * kMiB);
  expect_stop_report(small);
  expect_stop_report(large);

  const std::string small_file = file_content(small_dir + "/Puzzles.dat");
  const std::string large_file = file_content(large_dir + "/Puzzles.dat");
  ASSERT_GT(small_file.size(), 0u);
  EXPECT_GT(large_file.size(), small_file.size());
  EXPECT_EQ(small_file.size() % 32, 0u);  // whole records of "Level_25"
  EXPECT_EQ(
      large_file.compare(large_file.size() - small_file.size(), small_file.size(), small_file), 0);
  for (const std::string& r : batch_records(small_file)) {
    ASSERT_TRUE(testing::internal::RE::FullMatch(r, "vask [1-9A-F-]{16} Level_25")) << r;
  }
}

TEST_F(MemoryLimitTest, NegativeDepthRunsUntilTheStopAndFilesNothing) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = generate_under_limit(dir, "-1\nab", 6 * kMiB);
  expect_stop_report(run);
  EXPECT_EQ(file_content(dir + "/Puzzles.dat"), "");
}

// The stop files through the same whole-or-nothing replacement as a complete run: when the
// write fails part-way (a file-size limit below the 1.4 MB the stop files here), the stop
// reports the write error and exits 1, and the previous file stays as it was, alone.
TEST_F(MemoryLimitTest, StopThatCannotWriteKeepsTheOldFile) {
  const std::string dir = new_temp_dir();
  const std::string old = "\r\nvask 123456789ABCDE-F Level_1";
  {
    std::FILE* f = std::fopen((dir + "/Puzzles.dat").c_str(), "wb");
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
  }
  const ProgramRun run = run_program(
      PUZZLES_BIN, {}, "25\nab",
      RunOptions{.dir = dir, .data_limit_bytes = 6 * kMiB, .file_size_limit_bytes = 100000});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\n*** no heap space ***\n"), std::string::npos) << run.out;
  const std::string end = "Filing Puzzles.dat ** file write error **  ..key?";
  ASSERT_GE(run.out.size(), end.size());
  EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
  EXPECT_EQ(run.err, "puzzles: cannot write Puzzles.dat: File too large\n");
  EXPECT_EQ(file_content(dir + "/Puzzles.dat"), old);
  size_t others = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    others += entry.path().filename() != "Puzzles.dat";
  EXPECT_EQ(others, 0u) << "a new file was left behind";
}

// --depth stops the same way without the screen: what was taken is filed, stderr says how much,
// and the status is 3.
TEST_F(MemoryLimitTest, DepthOptionFilesWhatItTookAndSaysSo) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = run_program(PUZZLES_BIN, {"--depth", "25"}, "", RunOptions{dir, 6 * kMiB});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.out.empty() || run.out == "\n **no linked list space**\n") << run.out;
  const std::vector<std::string> records = batch_records(file_content(dir + "/Puzzles.dat"));
  ASSERT_GT(records.size(), 0u);
  for (const std::string& r : records) {
    ASSERT_TRUE(testing::internal::RE::FullMatch(r, "vask [1-9A-F-]{16} Level_25")) << r;
  }
  EXPECT_EQ(run.err, "puzzles: memory ran out in the pass to depth 25; the " +
                         std::to_string(records.size()) +
                         " boards at depth 25 reached so far are in Puzzles.dat\n");
}

}  // namespace
