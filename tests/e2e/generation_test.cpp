// puzzles without a terminal: depth and key piped in, Puzzles.dat compared byte for byte.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace {

ProgramRun generate(const std::string& dir, const std::string& input) {
  return run_program(PUZZLES_BIN, {}, input, RunOptions{dir, 0});
}

TEST(GenerationRun, DepthOneFileIsExact) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = generate(dir, "1\nk");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string file = file_content(dir + "/Puzzles.dat");
  EXPECT_EQ(file.size(), 62u);
  EXPECT_EQ(file, "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1");
}

}  // namespace
