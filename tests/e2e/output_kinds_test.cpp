// puzzles --exact -o into every kind of output a shell user reaches for: a file, links, the
// process's own descriptors, an appended file, a FIFO whose reader comes late, the longest
// names; and a run killed outright while it writes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The records of layer 9, as `-o -` writes them.
const std::string& layer_9_records() {
  static const std::string records =
      run_program(PUZZLES_BIN, {"--exact", "9", "-q", "-o", "-"}, "", RunOptions{}).out;
  return records;
}

// A shell script run with bash in a fresh folder, "$1" being puzzles; its status is the run's.
// Afterwards `result` holds `before` and then the records of layer 9 (or is absent when
// `before` is null), and the folder holds `names`.
struct OutputKind {
  std::string name;
  std::string script;
  std::string result;
  const char* before;
  int status;
  std::set<std::string> names;
};

void PrintTo(const OutputKind& c, std::ostream* out) {
  *out << c.name;
}

class OutputKinds : public testing::TestWithParam<OutputKind> {};

TEST_P(OutputKinds, RecordsArriveWhereTheNameLeads) {
  const OutputKind& c = GetParam();
  const std::string dir = new_temp_dir();
  ASSERT_FALSE(layer_9_records().empty());
  const ProgramRun run =
      run_program("/bin/bash", {"-c", "set -o pipefail; " + c.script, "bash", PUZZLES_BIN}, "",
                  RunOptions{dir});
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.before != nullptr) {
    EXPECT_EQ(file_content(dir + "/" + c.result), c.before + layer_9_records());
  } else {
    EXPECT_FALSE(fs::exists(dir + "/" + c.result));
  }
  EXPECT_EQ(folder_names(dir), c.names);
}

const std::string kName250(250, 'n');
const std::string kName255(255, 'm');

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputKinds,
    testing::Values(
        OutputKind{"RegularFileIsReplaced",
                   "echo old > out; \"$1\" --exact 9 -o out",
                   "out",
                   "",
                   0,
                   {"out"}},
        OutputKind{"LinkIsKeptAndItsTargetReplaced",
                   "mkdir real; echo old > real/data; ln -s real/data out; "
                   "\"$1\" --exact 9 -o out && test -L out",
                   "real/data",
                   "",
                   0,
                   {"out", "real"}},
        OutputKind{"DanglingLinkMakesItsTarget",
                   "mkdir real; ln -s real/new out; \"$1\" --exact 9 -o out && test -L out",
                   "real/new",
                   "",
                   0,
                   {"out", "real"}},
        OutputKind{"DevStdoutIntoAPipe",
                   "\"$1\" --exact 9 -o /dev/stdout | cat > got",
                   "got",
                   "",
                   0,
                   {"got"}},
        OutputKind{"DevStdoutIntoAnAppendedFile",
                   "echo old > log; \"$1\" --exact 9 -o /dev/stdout >> log",
                   "log",
                   "old\n",
                   0,
                   {"log"}},
        OutputKind{"DevFdIntoAnAppendedFile",
                   "echo old > log; \"$1\" --exact 9 -o /dev/fd/3 3>> log",
                   "log",
                   "old\n",
                   0,
                   {"log"}},
        OutputKind{"TheFileThatIsStandardOutput",
                   "echo old > log; \"$1\" --exact 9 -o log >> log",
                   "log",
                   "old\n",
                   0,
                   {"log"}},
        // The reader opens the FIFO only after puzzles has had time to open it and wait.
        OutputKind{"FifoWithALateReader",
                   "mkfifo p; \"$1\" --exact 9 -o p & sleep 0.3; timeout 60 cat p > got; wait $!",
                   "got",
                   "",
                   0,
                   {"got", "p"}},
        OutputKind{"Name250", "\"$1\" --exact 9 -o " + kName250, kName250, "", 0, {kName250}},
        OutputKind{"Name255Replaced",
                   "echo old > " + kName255 + "; \"$1\" --exact 9 -o " + kName255,
                   kName255,
                   "",
                   0,
                   {kName255}},
        OutputKind{"DescriptorNotOpen", "\"$1\" --exact 9 -o /dev/fd/7 7>&-", "7", nullptr, 1, {}}),
    [](const auto& info) { return info.param.name; });

// On a terminal, a writer waiting for a FIFO's reader says so; the records then arrive whole.
TEST(OutputKinds, FifoWaitIsAnnouncedOnATerminal) {
  const std::string dir = new_temp_dir();
  const std::string script =
      "mkfifo p; script -qec \"'$1' --exact 9 -o p\" /dev/null > said & sleep 0.3; "
      "timeout 60 cat p > got; wait $!";
  const ProgramRun run =
      run_program("/bin/bash", {"-c", script, "bash", PUZZLES_BIN}, "", RunOptions{dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(file_content(dir + "/said").find("puzzles: waiting for a reader of p"),
            std::string::npos)
      << file_content(dir + "/said");
  EXPECT_EQ(file_content(dir + "/got"), layer_9_records());
}

// The new file of a replacement has no name until the commit, so even SIGKILL in the middle of
// a long write leaves only the old file. The kill comes once the new file (an open descriptor
// to a deleted name in the folder) holds a megabyte.
TEST(OutputKinds, SigkillDuringALongWriteLeavesOnlyTheOldFile) {
  const std::string dir = new_temp_dir();
  std::ofstream(dir + "/out") << "old";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(PUZZLES_BIN, PUZZLES_BIN, "--exact", "22", "-j", "2", "-q", "-o", "out", nullptr);
    _exit(127);
  }
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  bool named_new_file = false;
  bool killed = false;
  while (!killed && !named_new_file && waitpid(child, nullptr, WNOHANG) == 0) {
    DIR* folder = opendir(fds.c_str());
    if (folder == nullptr) break;
    while (const dirent* entry = readdir(folder)) {
      const std::string fd = fds + "/" + entry->d_name;
      char target[4096];
      const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      const std::string name(target, static_cast<size_t>(n));
      if (name.rfind(dir + "/", 0) != 0) continue;
      if (name.find("(deleted)") == std::string::npos) {
        named_new_file = name.find("/.out.") != std::string::npos;
        continue;
      }
      struct stat st;
      if (stat(fd.c_str(), &st) == 0 && st.st_size > (1 << 20)) {
        kill(child, SIGKILL);
        killed = true;
        break;
      }
    }
    closedir(folder);
  }
  if (!killed) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (named_new_file) GTEST_SKIP() << "no O_TMPFILE on this file system";
  ASSERT_TRUE(killed) << "the run ended before its new file was seen";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(file_content(dir + "/out"), "old");
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out"}));
}

}  // namespace
