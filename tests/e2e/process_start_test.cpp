// What both programs settle at their start, as a user meets it. A standard descriptor that the
// caller closed is taken by no file the program opens later: no message lands in a data file,
// no answer in the table folder's lock, no table is read as input; and using it still fails as
// on a closed descriptor. A stack limit too small for the program gets one line and status 3
// instead of SIGSEGV, and a soft limit under a higher hard one is raised so that the run works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

namespace {

constexpr char kBoard[] = "9523ED74-1B8A6FC";  // 22 moves, a few hundred nodes on 5-5-5

// A folder holding the 5-5-5 tables and nothing else (its lock empty), made by vask itself.
std::string folder_with_small_tables() {
  const std::string dir = new_temp_dir();
  const ProgramRun built = run_program(
      VASK_BIN, {"--build-tables", "--tables", "5-5-5", "--table-dir", dir}, "", RunOptions{});
  EXPECT_EQ(built.status, 0) << built.err;
  return dir;
}

// With standard error closed, a sample that builds its tables (and says so) into an empty
// folder writes exactly the boards of the same sample run with standard error open.
TEST(ClosedStandardDescriptor, ErrorTakesNoDataFile) {
  const std::vector<std::string> sample = {"--exact", "40",       "--sample", "2",        "--seed",
                                           "1",       "--format", "lines",    "--tables", "5-5-5"};
  const std::string open_dir = new_temp_dir();
  std::vector<std::string> args = sample;
  args.insert(args.end(), {"--table-dir", open_dir, "-o", "-"});
  const ProgramRun reference = run_program(PUZZLES_BIN, args, "", RunOptions{});
  ASSERT_EQ(reference.status, 0) << reference.err;
  ASSERT_NE(reference.err.find("5-5-5"), std::string::npos) << "no message to misplace";
  ASSERT_EQ(lines_of(reference.out).size(), 2u) << reference.out;

  const std::string dir = new_temp_dir();
  args = sample;
  args.insert(args.end(), {"--table-dir", dir + "/tables", "-o", "f.dat"});
  const ProgramRun closed =
      run_program(PUZZLES_BIN, args, "", RunOptions{.dir = dir, .closed = {STDERR_FILENO}});
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(file_content(dir + "/f.dat"), reference.out);
  EXPECT_EQ(file_content(dir + "/tables/pattern.lock"), "");
}

// While a run waits (here for the reader of a FIFO it writes), each standard descriptor the
// caller closed is open on /dev/null, so that no file opened in the meantime took its number.
TEST(ClosedStandardDescriptor, AllThreeHeldOnDevNull) {
  const std::string dir = new_temp_dir();
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      close(fd);
    execl(PUZZLES_BIN, PUZZLES_BIN, "--exact", "5", "-o", fifo.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  const auto target = [&](int fd) {
    std::error_code error;
    return std::filesystem::read_symlink(fds + std::to_string(fd), error).string();
  };
  // From its start until a reader comes, the run waits; bounded only against a broken one.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (target(STDERR_FILENO) != "/dev/null" && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    EXPECT_EQ(target(fd), "/dev/null") << "descriptor " << fd;
  const std::string records = file_content(fifo);  // the reader the run waits for
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(records, run_program(PUZZLES_BIN, {"--exact", "5", "-o", "-"}, "", RunOptions{}).out);
}

// With standard output closed, the answer of a single board goes nowhere: the run fails with
// status 1 and its line, as it did on the closed descriptor, and the lock file of the table
// folder it opened stays empty.
TEST(ClosedStandardDescriptor, OutputStillFailsTheRun) {
  const std::string dir = folder_with_small_tables();
  const ProgramRun run =
      run_program(VASK_BIN, {"--optimal", "--tables", "5-5-5", "--table-dir", dir, "--", kBoard},
                  "", RunOptions{.dir = "", .closed = {STDOUT_FILENO}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vask: cannot write standard output: Bad file descriptor\n");
  EXPECT_EQ(file_content(dir + "/pattern.lock"), "");
}

// With standard input closed, a batch read from it fails to read it, as on the closed
// descriptor, rather than reading an empty input or one of the table files the run opened.
TEST(ClosedStandardDescriptor, InputStillFailsToRead) {
  const std::string dir = folder_with_small_tables();
  const ProgramRun run =
      run_program(VASK_BIN, {"--optimal", "--tables", "5-5-5", "--table-dir", dir}, "",
                  RunOptions{.dir = "", .closed = {STDIN_FILENO}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vask: cannot read standard input: Bad file descriptor\n");
}

struct StackCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
};

void PrintTo(const StackCase& c, std::ostream* out) {
  *out << c.name;
}

class StackLimit : public testing::TestWithParam<StackCase> {
 protected:
  // The program under prlimit(1), which sets the limit on itself and then starts it: set in the
  // test's own child, the limit would bind the child's stack before the program starts.
  ProgramRun run_with_stack(const std::string& limit) {
    std::vector<std::string> args = {"--stack=" + limit, GetParam().program};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    return run_program("/usr/bin/prlimit", args, "", RunOptions{.dir = new_temp_dir()});
  }
};

// 48 KiB, soft and hard: below what the programs need, and not to be raised.
TEST_P(StackLimit, TooSmallGetsOneLineAndStatusThree) {
  const ProgramRun run = run_with_stack("49152");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("the stack limit is 48 KiB"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// 48 KiB soft under an unlimited hard limit: raised, and the run does its work.
TEST_P(StackLimit, SmallSoftLimitIsRaised) {
  const ProgramRun run = run_with_stack("49152:unlimited");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("stack"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StackLimit,
    testing::Values(StackCase{"PuzzlesLayer", PUZZLES_BIN, {"--exact", "12", "-o", "f.dat"}},
                    StackCase{"PuzzlesSample",
                              PUZZLES_BIN,
                              {"--exact", "40", "--sample", "3", "--seed", "1", "-o", "f.dat"}},
                    StackCase{"VaskOptimal", VASK_BIN, {"--optimal", kBoard}},
                    StackCase{"VaskSolver", VASK_BIN, {kBoard}}),
    [](const testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

}  // namespace
