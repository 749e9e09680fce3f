// One board, one run: what the solver answers, how it ends, and that nothing of it outlives the
// run. The solvers are small shell commands whose behaviour is the fault under test.
#include "harness/board_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include "harness/bench_stop.h"
#include "support/files.h"

namespace {

struct RunCase {
  const char* name;
  std::string command;
  RunEnd end;
  std::string answer;
  int status = 0;  // kFailed by status
  int signal = 0;  // kFailed by signal
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardRun : public testing::TestWithParam<RunCase> {};

// Each case runs with the bench's own signal settings (SIGINT caught, SIGPIPE ignored), as
// vask --bench runs its solvers: the children must not inherit them.
TEST_P(BoardRun, AnswerAndEnd) {
  const RunCase& c = GetParam();
  BenchStop stop;
  const RunRecord run = run_board(c.command, "123456789ABCDEF-", RunLimits{10.0, stop.fd()});
  EXPECT_EQ(run.end, c.end) << run.error;
  EXPECT_EQ(run.answer, c.answer);
  EXPECT_TRUE(run.has_usage);
  EXPECT_EQ(run.process.signalled, c.signal != 0);
  EXPECT_EQ(run.process.signal, c.signal);
  EXPECT_EQ(run.process.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, BoardRun,
    testing::Values(
        RunCase{"FirstLine", "echo RRD; echo LLU", RunEnd::kAnswered, "RRD"},
        RunCase{"BlankLinesSkipped", "echo; echo '  \t'; echo UL", RunEnd::kAnswered, "UL"},
        RunCase{"CarriageReturnDropped", "printf 'RR\\r\\n'", RunEnd::kAnswered, "RR"},
        RunCase{"NoFinalLineFeed", "printf 'DR'", RunEnd::kAnswered, "DR"},
        RunCase{"NoOutput", "true", RunEnd::kAnswered, ""},
        RunCase{"BoardOnStandardInput", "read b; echo \"[$b]\"", RunEnd::kAnswered,
                "[123456789ABCDEF-]"},
        // The shell's arguments hold the command alone: $# counts what follows it.
        RunCase{"NoBoardInArguments", "echo \"$#\"", RunEnd::kAnswered, "0"},
        RunCase{"InputAtItsEnd", "cat > /dev/null; echo done", RunEnd::kAnswered, "done"},
        RunCase{"InputNotRead", "exec 0<&-; echo skip", RunEnd::kAnswered, "skip"},
        RunCase{"ExitStatus", "echo RR; exit 3", RunEnd::kFailed, "RR", 3, 0},
        RunCase{"Signal", "kill -SEGV $$", RunEnd::kFailed, "", 0, SIGSEGV},
        // A solver the shell ran as its child: the shell reports its signal as 128 + S.
        RunCase{"SignalOfTheShellsChild", "sh -c 'kill -SEGV $$'", RunEnd::kFailed, "",
                128 + SIGSEGV, 0},
        RunCase{"PipeSignalAtItsDefault", "kill -PIPE $$", RunEnd::kFailed, "", 0, SIGPIPE},
        RunCase{"InterruptAtItsDefault", "kill -INT $$", RunEnd::kFailed, "", 0, SIGINT}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// True when process `pid` is gone, or a zombie waiting for init: either way it runs no more.
bool gone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string skip, state;
  stat >> skip >> skip >> state;
  return state == "Z" || state.empty();
}

// True once process `pid` is gone: a SIGKILL takes effect when the process next runs, so it is
// given up to ten seconds (a sleep left running would be there for thirty).
bool ended(pid_t pid) {
  for (int k = 0; k < 1000 && !gone(pid); ++k)
    usleep(10000);
  return gone(pid);
}

pid_t pid_in(const std::string& path) {
  std::ifstream in(path);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// No run leaves a child of ours unreaped.
void expect_no_children() {
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(BoardRunLimits, TheTimeLimitEndsTheWholeGroup) {
  const std::string dir = new_temp_dir();
  const std::string command =
      "sleep 30 & echo $! > " + dir + "/pid; echo started > " + dir + "/ready; wait";
  // The shell waits for its child, and the child holds the output open: only ending the group
  // ends the run.
  const RunRecord run = run_board(command, "B", RunLimits{0.5, -1});
  EXPECT_EQ(run.end, RunEnd::kTimedOut);
  EXPECT_GE(run.seconds, 0.5);
  EXPECT_LT(run.seconds, 25.0) << "the run waited for the sleep";
  const pid_t sleeper = pid_in(dir + "/pid");
  ASSERT_GT(sleeper, 0);
  EXPECT_TRUE(ended(sleeper));
  EXPECT_TRUE(run.process.signalled);
  EXPECT_EQ(run.process.signal, SIGKILL);
  expect_no_children();
}

TEST(BoardRunLimits, WhatTheSolverLeftRunningEndsWithIt) {
  const std::string dir = new_temp_dir();
  // The background sleep keeps the output pipe open after the shell has answered and ended.
  const RunRecord run =
      run_board("sleep 30 & echo $! > " + dir + "/pid; echo RR", "B", RunLimits{});
  EXPECT_EQ(run.end, RunEnd::kAnswered);
  EXPECT_EQ(run.answer, "RR");
  EXPECT_LT(run.seconds, 25.0) << "the run waited for the sleep";
  EXPECT_TRUE(ended(pid_in(dir + "/pid")));
  expect_no_children();
}

TEST(BoardRunLimits, TheStopEndsARunningSolver) {
  BenchStop stop;
  stop.request();
  const RunRecord run = run_board("sleep 30", "B", RunLimits{std::nullopt, stop.fd()});
  EXPECT_EQ(run.end, RunEnd::kInterrupted);
  EXPECT_TRUE(stop.requested());
  EXPECT_FALSE(stop.interrupted());
  expect_no_children();
}

TEST(BoardRunLimits, AnEndlessAnswerIsCutAndStillEnds) {
  const RunRecord run = run_board("yes R | tr -d '\\n'", "B", RunLimits{0.5, -1});
  EXPECT_EQ(run.end, RunEnd::kTimedOut);
  EXPECT_TRUE(run.answer.empty());  // no line feed ever came
  const RunRecord long_line =
      run_board("head -c 3000000 /dev/zero | tr '\\0' R; echo", "B", RunLimits{});
  EXPECT_EQ(long_line.end, RunEnd::kAnswered);
  EXPECT_TRUE(long_line.answer_too_long);
  EXPECT_EQ(long_line.answer.size(), kMaxAnswerBytes);
}

// A solver that writes empty lines without end until its time limit: the run takes and drops
// them as they come, so this process's peak memory grows by a few pages, not by a queue of
// millions of lines (4 MiB of line feeds were 4 million records, some 160 MB).
TEST(BoardRunLimits, AFloodOfEmptyLinesIsDroppedAsItComes) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps freed memory aside, so the peak says nothing";
#endif
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const RunRecord run = run_board("yes ''", "B", RunLimits{1.0, -1});
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(run.end, RunEnd::kTimedOut);
  EXPECT_TRUE(run.answer.empty());
  const long grown_kib = after.ru_maxrss - before.ru_maxrss;  // Linux counts in KiB
  EXPECT_LT(grown_kib, 32 * 1024) << "the peak grew by " << grown_kib << " KiB";
}

// The solver gets descriptors 0-2 and nothing else: not ours made without close-on-exec, nor
// the pipes of the run itself. The shell itself tests each descriptor from 3 to 63.
TEST(BoardRunLimits, NoDescriptorBeyondTheStandardOnes) {
  const int leaky = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 50);
  ASSERT_GE(leaky, 50);
  const RunRecord run = run_board(
      "n=3; while [ $n -lt 64 ]; do [ -e /proc/$$/fd/$n ] && printf '%s ' $n; n=$((n+1)); done;"
      " echo end",
      "B", RunLimits{});
  close(leaky);
  EXPECT_EQ(run.answer, "end");
}

TEST(BoardRunLimits, TheSolverLeadsAProcessGroupOfItsOwn) {
  // Fields 1 and 5 of the shell's /proc stat: its process id and its process group.
  const RunRecord run = run_board("cut -d' ' -f1,5 /proc/$$/stat", "B", RunLimits{});
  const size_t space = run.answer.find(' ');
  ASSERT_NE(space, std::string::npos) << run.answer;
  EXPECT_EQ(run.answer.substr(0, space), run.answer.substr(space + 1));
  EXPECT_NE(run.answer.substr(0, space), std::to_string(getpgrp()));
}

// What the solver used comes from its own accounting, whoever in its group used it.
TEST(BoardRunUsage, PeakMemoryAndCpuOfTheSolversProcesses) {
  // dd reads into one buffer of 64 MiB, every page of it touched.
  const RunRecord memory = run_board(
      "dd if=/dev/zero of=/dev/null bs=64M count=1 2>/dev/null; echo done", "B", RunLimits{});
  EXPECT_EQ(memory.answer, "done");
  EXPECT_GE(memory.process.max_rss_bytes, uint64_t{64} << 20);
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 spins the CPU test";
  // A child that spins until its own clock says 0.3 s of CPU.
  const RunRecord cpu = run_board(
      "/usr/bin/python3 -c 'import time\nwhile time.process_time() < 0.3: pass'; echo done", "B",
      RunLimits{});
  EXPECT_EQ(cpu.answer, "done");
  EXPECT_GE(cpu.process.cpu_seconds, 0.3);
  EXPECT_GE(cpu.seconds, cpu.process.cpu_seconds * 0.99);  // one thread: no more CPU than wall
}

TEST(BoardRunUsage, ACommandThatCannotBeStartedSaysWhy) {
  // Without a descriptor left for the pipes.
  const RunRecord run = [] {
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    const rlimit tight{3, old.rlim_max};
    setrlimit(RLIMIT_NOFILE, &tight);
    RunRecord record = run_board("echo RR", "B", RunLimits{});
    setrlimit(RLIMIT_NOFILE, &old);
    return record;
  }();
  EXPECT_EQ(run.end, RunEnd::kNotStarted);
  EXPECT_EQ(run.error, "cannot make a pipe for the solver: Too many open files");
}

}  // namespace
