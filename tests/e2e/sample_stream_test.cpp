// A sample by rejection as it is drawn: on standard output each board comes as soon as it is
// known, in the bytes a file gets at the end; Ctrl-C says how many of the boards were found,
// keeps a file as it was (and makes none where there was none), and leaves on standard output
// the first boards of the sample.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

ProgramRun puzzles(const std::string& dir, const std::vector<std::string>& args) {
  return run_program(PUZZLES_BIN, args, "", RunOptions{dir, 0});
}

// The same bytes on standard output as in the file, in every format.
TEST(SampleStream, StandardOutputGetsTheBytesOfTheFile) {
  const std::string dir = new_temp_dir();
  for (const char* format : {"records", "json", "numbers"}) {
    const std::vector<std::string> args = {"--exact", "40", "--sample", "30",       "--seed",
                                           "6",       "-j", "3",        "--format", format};
    std::vector<std::string> to_file = args;
    to_file.insert(to_file.end(), {"-o", "sample.out"});
    std::vector<std::string> to_stdout = args;
    to_stdout.insert(to_stdout.end(), {"-o", "-"});
    const ProgramRun file = puzzles(dir, to_file);
    const ProgramRun out = puzzles(dir, to_stdout);
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_FALSE(out.out.empty());
    EXPECT_EQ(out.out, file_content(dir + "/sample.out")) << format;
  }
}

// A run of hours (100 000 boards at 46 on the small tables), started with its standard output
// on a pipe and its standard error in dir/err; returns its process id and the pipe's end.
pid_t start_long_sample(const std::string& dir, const std::string& output, int* out) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(PUZZLES_BIN, PUZZLES_BIN, "--exact", "46", "--sample", "100000", "--seed", "3", "-j", "2",
          "--max-hours", "0", "-o", output.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  *out = pipe_ends[0];
  return pid;
}

// Reads what comes on `fd` until at least `bytes` are in *text, or the end: false at the end.
bool read_at_least(int fd, size_t bytes, std::string* text) {
  char buffer[4096];
  while (text->size() < bytes) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    text->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

TEST(SampleStream, CtrlCLeavesTheFirstBoardsOnStandardOutputAndSaysHowMany) {
  const std::string dir = new_temp_dir();
  int out = -1;
  const pid_t pid = start_long_sample(dir, "-", &out);
  ASSERT_GT(pid, 0);
  // Boards arrive while the run goes on: the first ten records (30 bytes each at 46).
  std::string text;
  const bool early = read_at_least(out, 10 * 30, &text);
  kill(pid, SIGINT);
  read_at_least(out, ~size_t{0}, &text);
  close(out);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(early) << "no boards before the end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  const std::vector<std::string> records = batch_records(text);
  const std::string err = file_content(dir + "/err");
  EXPECT_NE(err.find("puzzles: interrupted: " + std::to_string(records.size()) +
                     " of 100000 boards found, written to standard output as they came"),
            std::string::npos)
      << err;
  // They are the first boards of the sample: those of a sample of as many boards.
  const ProgramRun prefix = puzzles(
      dir, {"--exact", "46", "--sample", std::to_string(records.size()), "--seed", "3", "-o", "-"});
  ASSERT_EQ(prefix.status, 0) << prefix.err;
  EXPECT_EQ(prefix.out, text);
}

// Ctrl-C during a sample bound for a file leaves the file as it was and says so; a file that
// did not exist is not made, and the line says that it was not written.
class SampleInterruptedBeforeItsFile : public testing::TestWithParam<bool> {};  // file existed

TEST_P(SampleInterruptedBeforeItsFile, LeavesWhatWasThereAndSaysWhich) {
  const bool existed = GetParam();
  const std::string dir = new_temp_dir();
  if (existed) {
    const ProgramRun old = puzzles(dir, {"--exact", "3", "-o", "out.dat"});
    ASSERT_EQ(old.status, 0) << old.err;
  }
  const std::string before = file_content(dir + "/out.dat");
  int out = -1;
  const pid_t pid = start_long_sample(dir, "out.dat", &out);
  ASSERT_GT(pid, 0);
  // Interrupt it once it is well into its candidates, not while it starts.
  for (int i = 0; i < 400 && cpu_ticks(pid) < 50; ++i)
    usleep(50000);
  kill(pid, SIGINT);
  std::string text;
  read_at_least(out, ~size_t{0}, &text);
  close(out);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(text, "");
  EXPECT_EQ(std::filesystem::exists(dir + "/out.dat"), existed);
  EXPECT_EQ(file_content(dir + "/out.dat"), before);
  const std::string err = file_content(dir + "/err");
  EXPECT_NE(err.find(std::string(" of 100000 boards found, out.dat ") +
                     (existed ? "kept as it was" : "not written") +
                     " (-o - writes each board as it is found)"),
            std::string::npos)
      << err;
}

INSTANTIATE_TEST_SUITE_P(FileBefore, SampleInterruptedBeforeItsFile, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Existing" : "None");
                         });

}  // namespace
