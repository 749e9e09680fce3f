// Memory exhaustion at each point where the store can fail ends in the orderly stop: the
// screen text, the statistics and Puzzles.dat as they stand at that moment, and status 3.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "console/memory_stop.h"
#include "engine/store.h"
#include "run/exit_status.h"
#include "support/context_fixture.h"

namespace {

// In the child: work in `dir`, send standard output to dir/screen.txt and read keys from an
// empty input.
void enter_child_sandbox(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) std::abort();
  std::fflush(stdout);
  const int fd = open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  std::freopen("/dev/null", "r", stdin);
}

struct ExhaustionCase {
  const char* name;
  int64_t records;  // fresh records allowed before the failure
  int64_t cells;    // fresh cells allowed before the failure
  bool cell_message;
  int generated;  // puzzles_generated at the stop
};

class ExhaustionTest : public EngineTest, public testing::WithParamInterface<ExhaustionCase> {};

// A depth-2 pass from the goal makes node 6 while expanding 123456789AB-DEFC, the third node
// expanded; by then closed_list holds both boards of depth 2 taken so far.
TEST_P(ExhaustionTest, StopReportsAndFilesWhatWasTaken) {
  const ExhaustionCase& c = GetParam();
  const std::string dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EXIT(
      {
        enter_child_sandbox(dir);
        ctx.start_time = std::time(nullptr);
        store_limit_fresh(c.records, c.cells);
        run_goal_pass(2);
      },
      testing::ExitedWithCode(kExitOutOfMemory), "");

  const std::string blanks(15 * 78, ' ');
  std::string expected_start = c.cell_message ? "\n **no linked list space**\n" : "";
  expected_start += blanks + "\n*** no heap space ***\n\nClock: ";
  const std::string expected_end =
      " \nNodes Expanded: S->G      0  Depth 0"
      "\nNodes Expanded: G->S      3  Depth 0"
      "\nMoves Considered:         6"
      "\nPuzzles generated:        " +
      std::to_string(c.generated) + "Filing Puzzles.dat ..key? ..key?";
  const std::string screen = read_file(dir + "/screen.txt");
  EXPECT_EQ(screen.substr(0, expected_start.size()), expected_start);
  ASSERT_GE(screen.size(), expected_end.size());
  EXPECT_EQ(screen.substr(screen.size() - expected_end.size()), expected_end);
  EXPECT_NE(screen.find("Clock: 0.000000 \n"), std::string::npos);  // whole seconds

  EXPECT_EQ(read_file(dir + "/Puzzles.dat"),
            "\r\nvask 123456789A-CDEBF Level_2\r\nvask 123456789ABCD-EF Level_2");
}

INSTANTIATE_TEST_SUITE_P(
    FailurePoints, ExhaustionTest,
    testing::Values(ExhaustionCase{"Record", 5, -1, false, 5},
                    ExhaustionCase{"NodeCell", -1, 10, true, 5},
                    ExhaustionCase{"BareCell", -1, 11, true, 6}),
    [](const testing::TestParamInfo<ExhaustionCase>& info) { return info.param.name; });

TEST(MemoryStopTest, EmptyLayerGivesAnEmptyFile) {
  fresh_context();
  const std::string dir = make_temp_dir();
  EXPECT_EXIT(
      {
        enter_child_sandbox(dir);
        store_limit_fresh(2, -1);  // the pass dies before any node of depth 3 is taken
        run_goal_pass(3);
      },
      testing::ExitedWithCode(kExitOutOfMemory), "");
  EXPECT_EQ(read_file(dir + "/Puzzles.dat"), "");
  EXPECT_NE(read_file(dir + "/screen.txt").find("Filing Puzzles.dat ..key? ..key?"),
            std::string::npos);
}

TEST(MemoryStopTest, SolverModeReportsOnlyAndFilesNothing) {
  fresh_context();
  const std::string dir = make_temp_dir();
  EXPECT_EXIT(
      {
        enter_child_sandbox(dir);
        stop_mode = StopMode::kSolver;
        store_limit_fresh(3, -1);
        run_goal_pass(3);
      },
      testing::ExitedWithCode(kExitOutOfMemory), "");
  const std::string screen = read_file(dir + "/screen.txt");
  EXPECT_EQ(screen.rfind("\n*** no heap space ***\n\nClock: ", 0), 0u) << screen;
  EXPECT_NE(screen.find("\nPuzzles generated:        3\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Filing"), std::string::npos);
  EXPECT_EQ(access((dir + "/Puzzles.dat").c_str(), F_OK), -1);
}

}  // namespace
