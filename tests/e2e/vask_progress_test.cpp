// vask batches tell their progress on a terminal (here the pseudo-terminal of script(1)) and
// only there, never with -q; and vask --optimal -j N writes each line as soon as it and every
// line before it are done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

constexpr char kBatch[] =
    "vask 123456789ABCD-EF Level_2\n"
    "# a comment is no record\n"
    "123456789ABC-DEF\n"
    "vask 123456789ABCDFE- Level_2\n"  // the other parity: a bad line, still counted as dealt with
    "12345678-ABC9DEF 4\n";

class VaskProgress : public testing::TestWithParam<std::vector<std::string>> {
 protected:
  void SetUp() override {
    dir_ = new_temp_dir();
    std::ofstream(dir_ + "/batch.txt") << kBatch;
  }
  // vask with `options` on batch.txt, every output on script's terminal.
  ProgramRun on_terminal(const std::string& options) {
    std::string command = std::string(VASK_BIN) + " " + options + " batch.txt";
    for (const std::string& o : GetParam())
      command += " " + o;
    return run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", RunOptions{dir_, 0});
  }
  std::string dir_;
};

TEST_P(VaskProgress, OnATerminalOnlyAndNotWhenQuiet) {
  const ProgramRun shown = on_terminal("");
  EXPECT_EQ(shown.status, 2) << shown.out;  // the bad line
  // The count of lines that may hold records is known up front for a file: 4.
  EXPECT_NE(shown.out.find("vask: 0 of 4 records"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("vask: 4 of 4 records"), std::string::npos) << shown.out;
  // At the end the line is erased and the total said once more.
  EXPECT_NE(shown.out.find("\r\033[Kvask: 4 records in "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("line 4: bad board"), std::string::npos) << shown.out;

  const ProgramRun quiet = on_terminal("-q");
  EXPECT_EQ(quiet.status, 2) << quiet.out;
  EXPECT_EQ(quiet.out.find("records"), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find("line 4: bad board"), std::string::npos) << quiet.out;

  std::vector<std::string> args = GetParam();
  args.push_back("batch.txt");
  const ProgramRun piped = run_program(VASK_BIN, args, "", RunOptions{dir_, 0});
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err.find("records"), std::string::npos) << piped.err;
}

INSTANTIATE_TEST_SUITE_P(Modes, VaskProgress,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--optimal", "-j", "2"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& info) {
                           return info.param.empty() ? std::string("Solver")
                                                     : std::string("Optimal");
                         });

// Reads from `fd` until `text` has arrived or the stream ends; returns what was read. The
// wait is bounded only to keep a broken program from hanging the test.
std::string read_until(int fd, const std::string& text) {
  std::string got;
  char buffer[4096];
  while (got.find(text) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 120000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The first line comes out while the input is still open, long before a group of 4 x N lines
// could fill.
TEST(VaskOptimalStream, EachLineIsWrittenOnceItAndTheOnesBeforeAreDone) {
  int to_vask[2], from_vask[2];
  ASSERT_EQ(pipe(to_vask), 0);
  ASSERT_EQ(pipe(from_vask), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_vask[0], STDIN_FILENO);
    dup2(from_vask[1], STDOUT_FILENO);
    close(to_vask[1]);
    close(from_vask[0]);
    use_test_tables();
    execl(VASK_BIN, VASK_BIN, "--optimal", "-j", "3", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_vask[0]);
  close(from_vask[1]);
  const std::string first = "vask 123456789ABCD-EF Level_2\n";
  const std::string second = "123456789ABC-DEF\n";
  ASSERT_EQ(write(to_vask[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  const std::string got_first = read_until(from_vask[0], "\n");
  EXPECT_EQ(got_first, "123456789ABCD-EF Level_2: 2 moves RR\n");
  ASSERT_EQ(write(to_vask[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  const std::string got_second = read_until(from_vask[0], "\n");
  EXPECT_EQ(got_second, "123456789ABC-DEF: 3 moves RRR\n");
  close(to_vask[1]);
  const std::string rest = read_until(from_vask[0], "untagged\n");
  EXPECT_EQ(rest, "Records: 2 read, 1 at their tag, 0 closer, 0 farther, 1 untagged\n");
  close(from_vask[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
