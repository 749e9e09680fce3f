// -j 1 keeps a run on one thread: the program's processor time (user + system, of all its
// threads, as wait4 reports it) stays within its wall time. One thread cannot run longer than
// the wall clock however loaded the machine is, so the check holds on any machine; the margin
// of 30% covers the start-up and the exit. A run that used every core instead would take several
// times its wall time wherever more than one core is free (about 4x here with 15 cores).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

struct OneThreadCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string input;
};

void PrintTo(const OneThreadCase& c, std::ostream* out) {
  *out << c.name;
}

// The same 50-move board 12 times over: enough solving for the threads of a batch to show.
std::string deep_batch() {
  std::string batch;
  for (int i = 0; i < 12; ++i)
    batch += "\r\nvask 74ABE52-C318DF96 Level_50";
  return batch;
}

class OneThread : public testing::TestWithParam<OneThreadCase> {};

TEST_P(OneThread, ProcessorTimeStaysWithinTheWallTime) {
  const OneThreadCase& c = GetParam();
  const std::string dir = new_temp_dir();
  const ProgramRun run = run_program(c.program, c.args, c.input, RunOptions{dir, 0});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LE(run.cpu_seconds, 1.3 * run.wall_seconds)
      << run.cpu_seconds << " s of processor time in " << run.wall_seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OneThread,
    testing::Values(
        // About half a second on one thread here.
        OneThreadCase{
            "PuzzlesExact", PUZZLES_BIN, {"--exact", "21", "-o", "/dev/null", "-j", "1"}, ""},
        OneThreadCase{"VaskOptimalBatch", VASK_BIN, {"--optimal", "-j", "1"}, deep_batch()}),
    [](const testing::TestParamInfo<OneThreadCase>& info) { return std::string(info.param.name); });

}  // namespace
