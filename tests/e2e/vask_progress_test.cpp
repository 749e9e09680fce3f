// vask batches tell their progress on a terminal (here the pseudo-terminal of script(1)) and
// only there, never with -q; vask --optimal -j N writes each line as soon as it and every line
// before it are done; and a slow bidirectional solve on a terminal gets one line on standard
// error pointing at vask --optimal, for a board on the command line and for a board of a batch
// alike, and nothing without a terminal, standard output being the same either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
  // At the end the total is said once more in the line's place, to its end.
  EXPECT_NE(shown.out.find("\rvask: 4 records in "), std::string::npos) << shown.out;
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

// vask --check counts up front the lines it will judge: the summary lines of vask's own output,
// which it skips, are not among them, so the count ends at its total.
TEST(VaskCheckProgress, CountsTheLinesItJudges) {
  const std::string dir = new_temp_dir();
  std::ofstream(dir + "/solved.txt")
      << "123456789ABCD-EF Level_2: 2 moves RR\n123456789ABC-DEF: 3 moves RRR\n"
         "# a comment\nRecords: 2 read, 1 at their tag, 0 closer, 0 farther, 1 untagged\n"
         "  Solutions: 1 read\n123456789ABCDE-F RLR\n";
  const std::string command = std::string(VASK_BIN) + " --check solved.txt";
  const ProgramRun shown =
      run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", RunOptions{dir, 0});
  EXPECT_EQ(shown.status, 4) << shown.out;  // the last line: two moves too many
  EXPECT_NE(shown.out.find("vask: 0 of 3 records"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("vask: 3 of 3 records"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Solutions: 3 read, 2 shortest, 1 longer,"), std::string::npos)
      << shown.out;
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

// Korf's instance 1: 57 moves, which the bidirectional search takes minutes over.
constexpr char kHardBoard[] = "D68CFE-AB7459132";
constexpr char kHint[] =
    "vask: 10 s on D68CFE-AB7459132 so far; vask --optimal gives shortest solutions fast";

// A program started with its standard output (and standard error, unless `err_path` is set)
// going to `out_path`, or to a pipe that `from` reads when `out_path` is empty.
struct Started {
  pid_t pid = -1;
  int from = -1;
};

Started start(const std::vector<std::string>& argv, const std::string& dir,
              const std::string& out_path, const std::string& err_path) {
  int pipe_fds[2] = {-1, -1};
  if (out_path.empty() && pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out =
        out_path.empty() ? pipe_fds[1] : open(out_path.c_str(), O_WRONLY | O_CREAT, 0644);
    const int err = err_path.empty() ? out : open(err_path.c_str(), O_WRONLY | O_CREAT, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  return Started{pid, pipe_fds[0]};
}

// Ends the program, and the vask that script ran when `screen` names its process number.
void stop(const Started& run, const std::string& screen = "") {
  const size_t at = screen.find("pid ");
  if (at != std::string::npos) {
    const pid_t vask = static_cast<pid_t>(std::atol(screen.c_str() + at + 4));
    if (vask > 0) kill(vask, SIGKILL);
  }
  kill(run.pid, SIGKILL);
  waitpid(run.pid, nullptr, 0);
  if (run.from >= 0) close(run.from);
}

TEST(VaskHint, ASlowSolveOnATerminalPointsAtOptimal) {
  const std::string dir = new_temp_dir();
  std::ofstream(dir + "/korf1.txt") << kHardBoard << " 57\n";
  // Without a terminal first, so that it has run at least as long as the others when all stop.
  const Started piped = start({VASK_BIN, kHardBoard}, dir, dir + "/piped.out", dir + "/piped.err");
  // On script's terminal, standard output to a file: the terminal shows standard error alone.
  // The shell says its process number, which vask takes over by exec, so that the test can
  // end it.
  const auto on_terminal = [&](const std::string& args, const std::string& out) {
    return start(
        {"/usr/bin/script", "-qec",
         "echo pid $$.; exec " + std::string(VASK_BIN) + " " + args + " > " + out, "/dev/null"},
        dir, "", "");
  };
  const Started single = on_terminal(kHardBoard, "single.out");
  const Started batch = on_terminal("korf1.txt", "batch.out");
  ASSERT_GT(piped.pid, 0);
  ASSERT_GT(single.pid, 0);
  ASSERT_GT(batch.pid, 0);
  const std::string single_screen = read_until(single.from, kHint);
  const std::string batch_screen = read_until(batch.from, kHint);
  stop(single, single_screen);
  stop(batch, batch_screen);
  stop(piped);

  EXPECT_NE(single_screen.find(std::string(kHint) + "\r\n"), std::string::npos) << single_screen;
  // Standard output goes to a file, so the terminal has no "Solving" line waiting for its end:
  // the hint starts a line of its own without an empty one before it.
  EXPECT_EQ(single_screen.find("\r\n\r\n" + std::string(kHint)), std::string::npos)
      << single_screen;
  EXPECT_EQ(single_screen.find("vask: 10 s"), single_screen.rfind("vask: 10 s")) << "said once";
  EXPECT_NE(batch_screen.find(kHint), std::string::npos) << batch_screen;
  EXPECT_NE(batch_screen.find("vask: 0 of 1 record"), std::string::npos) << batch_screen;
  for (const char* out : {"/single.out", "/batch.out", "/piped.out"})
    EXPECT_EQ(file_content(dir + out), std::string("\nSolving ") + kHardBoard +
                                           (std::string(out) == "/batch.out" ? " Level_57" : ""))
        << out;
  EXPECT_EQ(file_content(dir + "/piped.err"), "");
}

}  // namespace
