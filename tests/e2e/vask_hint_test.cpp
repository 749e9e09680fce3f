// A slow bidirectional solve on a terminal (here the pseudo-terminal of script(1)) gets one line
// on standard error pointing at vask --optimal, for a board on the command line and for a board
// of a batch alike; without a terminal, nothing. Standard output is the same either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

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
    use_test_tables();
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

// Reads `fd` until `text` has arrived or the stream ends. The wait is bounded only to keep a
// broken program from hanging the test.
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
