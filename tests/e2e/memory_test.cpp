// puzzles under a process data limit: the run ends in the orderly stop with every message and
// every record out, however little memory is left.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
