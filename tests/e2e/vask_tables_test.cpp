// The pattern tables as a user meets them through vask: built ahead of time and found again,
// built by two processes at once, a folder that cannot keep them, too little memory for the
// 7-8 tables (up front, or only once a kept file turns out damaged), and a long solve stopped
// by Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/program_run.h"
#include "tables/pattern_file.h"
#include "tables/pattern_tables.h"

namespace {

ProgramRun vask(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return run_program(VASK_BIN, args, "", options);
}

// Korf's instance 1 and its published length, 57 moves.
constexpr char kBoard[] = "D68CFE-AB7459132";
constexpr char kLine57[] = "D68CFE-AB7459132: 57 moves ";

TEST(VaskTables, BuiltAheadThenFoundWithoutAWord) {
  const std::string dir = new_temp_dir() + "/cache/puzzles";
  const ProgramRun built = vask({"--build-tables", "--tables", "6-6-3", "--table-dir", dir});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, dir + "/pattern-123567.tbl\n" + dir + "/pattern-9ABDEF.tbl\n" + dir +
                           "/pattern-48C.tbl\n");
  EXPECT_NE(built.err.find("building the 6-6-3 pattern tables"), std::string::npos) << built.err;
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // a cache folder made here is the user's alone

  const ProgramRun again = vask({"--build-tables", "--tables", "6-6-3", "--table-dir", dir});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, built.out);
  EXPECT_EQ(again.err, "");
  const ProgramRun solved = vask({"--optimal", "--tables", "6-6-3", "--table-dir", dir, kBoard});
  EXPECT_EQ(solved.status, 0);
  EXPECT_EQ(solved.err, "");
  EXPECT_EQ(solved.out.rfind(kLine57, 0), 0u) << solved.out;
}

// The folder of --table-dir is the only one a run with --tables touches: the default folder
// (here $PUZZLES_TABLE_DIR, an empty one) is neither read nor filled, for one board or a batch.
TEST(VaskTables, ForcedTablesComeFromTheFolderNamedAlone) {
  const std::string dir = new_temp_dir();
  const std::string other = new_temp_dir();
  ASSERT_EQ(vask({"--build-tables", "--tables", "5-5-5", "--table-dir", dir}).status, 0);
  RunOptions options;
  options.environment = {"PUZZLES_TABLE_DIR=" + other};
  const std::string batch = dir + "/boards.txt";
  ASSERT_EQ(system(("printf '%s\\n' " + std::string(kBoard) + " > " + batch).c_str()), 0);
  for (const std::string& input : {std::string(kBoard), batch}) {
    const ProgramRun run =
        vask({"--optimal", "--tables", "5-5-5", "--table-dir", dir, "-q", input}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << input;
    EXPECT_NE(run.out.find(kLine57), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_empty(other)) << input;
  }
}

TEST(VaskTables, TwoProcessesAtOnceBuildOneWholeSet) {
  const std::string dir = new_temp_dir();
  ProgramRun runs[2];
  std::thread other([&] {
    runs[0] = vask({"--optimal", "--tables", "6-6-3", "--table-dir", dir, kBoard});
  });
  runs[1] = vask({"--optimal", "--tables", "6-6-3", "--table-dir", dir, kBoard});
  other.join();
  for (const ProgramRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(kLine57, 0), 0u) << run.out;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
  }
  const ProgramRun check = vask({"--build-tables", "--tables", "6-6-3", "--table-dir", dir});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, "");  // every file checks out: nothing is built again
}

TEST(VaskTables, AFolderThatCannotKeepThemStillGivesTheAnswer) {
  const std::string dir = new_temp_dir();
  const std::string file = dir + "/not-a-folder";
  ASSERT_EQ(std::system(("touch " + file).c_str()), 0);
  const ProgramRun run = vask({"--optimal", "--tables", "5-5-5", "--table-dir", file, kBoard});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(kLine57, 0), 0u) << run.out;
  EXPECT_NE(run.err.find("cannot make the pattern table folder " + file), std::string::npos)
      << run.err;
  const ProgramRun ahead = vask({"--build-tables", "--tables", "5-5-5", "--table-dir", file});
  EXPECT_NE(ahead.status, 0);
  EXPECT_EQ(ahead.out, "");
}

// The pattern tables a folder holds, by file name.
std::set<std::string> tables_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".tbl") names.insert(entry.path().filename().string());
  return names;
}

// --build-tables builds the split it names, or nothing: under a data limit that the build does
// not fit it builds no other split, says in one line which split was not built, what it needs and
// what is allowed, and ends with status 3; given what it said it needs, it builds them and prints
// their files, in the folder. So for the default split, 7-8, whose build needs about 1 GB.
TEST(VaskTables, BuildTablesBuildsTheSplitNamedOrNothing) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  const std::string dir = new_temp_dir();
  RunOptions limited;
  limited.data_limit_bytes = 25000000;
  const ProgramRun refused =
      vask({"--build-tables", "--tables", "6-6-3", "--table-dir", dir}, limited);
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_EQ(refused.out, "");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      refused.err, m,
      std::regex("vask: the 6-6-3 pattern tables were not built: building them needs about "
                 "[0-9.]+ MB \\(([0-9]+) bytes\\) of memory, but only 25\\.0 MB \\(25000000 "
                 "bytes\\) is allowed \\(the data limit\\)\n")))
      << refused.err;
  EXPECT_TRUE(tables_in(dir).empty());

  limited.data_limit_bytes = std::stoull(m[1]);
  const ProgramRun built =
      vask({"--build-tables", "--tables", "6-6-3", "--table-dir", dir}, limited);
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, dir + "/pattern-123567.tbl\n" + dir + "/pattern-9ABDEF.tbl\n" + dir +
                           "/pattern-48C.tbl\n");
  EXPECT_EQ(built.err.find("not enough memory"), std::string::npos) << built.err;

  limited.data_limit_bytes = 300000000;
  limited.environment = {"PUZZLES_TABLES"};  // unset: the default split
  const ProgramRun large = vask({"--build-tables", "--table-dir", dir}, limited);
  EXPECT_EQ(large.status, 3) << large.err;
  EXPECT_EQ(large.out, "");
  EXPECT_EQ(large.err.rfind("vask: the 7-8 pattern tables were not built: building them needs "
                            "about ",
                            0),
            0u)
      << large.err;
  EXPECT_EQ(std::count(large.err.begin(), large.err.end(), '\n'), 1) << large.err;
  EXPECT_EQ(tables_in(dir),
            (std::set<std::string>{"pattern-123567.tbl", "pattern-9ABDEF.tbl", "pattern-48C.tbl"}));
}

// An address-space limit too small for the 7-8 build (about 0.9 GB): the 6-6-3 tables stand in,
// with one line saying so, and the answer is the same.
TEST(VaskTables, TooLittleMemoryFallsBackToASmallerSplit) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  const std::string dir = new_temp_dir();
  RunOptions limited;
  limited.address_limit_bytes = uint64_t{640} << 20;
  const ProgramRun run =
      vask({"--optimal", "-j", "2", "--tables", "7-8", "--table-dir", dir, kBoard}, limited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(kLine57, 0), 0u) << run.out;
  EXPECT_NE(run.err.find("using the 6-6-3 tables"), std::string::npos) << run.err;
  // The tables that stood in are the ones named: the 6-6-3 files were built into the folder.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"pattern-123567.tbl", "pattern-9ABDEF.tbl",
                                          "pattern-48C.tbl", "pattern.lock"}));
}

// 7-8 files of the right size that do not check out: up front their load fits, then the build
// that replaces them does not fit under the limit after all. The 6-6-3 tables stand in at that
// later step too, and they are the ones the line names.
TEST(VaskTables, ABuildThatDoesNotFitAfterAllFallsBackToTheSplitNamed) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  const std::string dir = new_temp_dir();
  std::set<std::string> expected{"pattern-123567.tbl", "pattern-9ABDEF.tbl", "pattern-48C.tbl",
                                 "pattern.lock"};
  const SplitLayout& layout = split_layout(PatternSplit::k78);
  for (int g = 0; g < layout.groups; ++g) {
    const std::string name = pattern_file_name(layout.group[g]);
    std::ofstream(dir + "/" + name).close();
    std::filesystem::resize_file(dir + "/" + name, pattern_file_bytes(layout.group[g]));
    expected.insert(name);
  }
  // Room for the 7-8 load (about 0.3 GB), not for their build (about 0.9 GB).
  RunOptions limited;
  limited.address_limit_bytes = uint64_t{640} << 20;
  const ProgramRun run =
      vask({"--optimal", "-j", "2", "--tables", "7-8", "--table-dir", dir, kBoard}, limited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(kLine57, 0), 0u) << run.out;
  EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("using the 6-6-3 tables"), std::string::npos) << run.err;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expected) << run.err;
}

// A process that needs tables while another builds them waits for the folder's lock, then
// loads what the other kept instead of building them again. The test holds the lock itself:
// vask --build-tables must show up in /proc/locks waiting for it (it must not finish first),
// and once the tables are in the folder and the lock is let go, it finds them without a build.
TEST(VaskTables, ASecondProcessWaitsForTheLockThenLoadsWhatTheFirstKept) {
  const std::string dir = new_temp_dir();
  const int lock = open((dir + "/pattern.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const std::string logs = new_temp_dir();
  const std::string out = logs + "/out", err = logs + "/err";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execl(VASK_BIN, VASK_BIN, "--build-tables", "--tables", "5-5-5", "--table-dir", dir.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // A waiter on a lock is a line "N: -> FLOCK ADVISORY WRITE PID ..." of /proc/locks.
  const std::regex waiting("-> FLOCK +ADVISORY +WRITE +" + std::to_string(pid) + " ");
  bool waited = false;
  bool ended = false;
  int status = 0;
  for (int i = 0; i < 6000 && !waited && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (ended) break;
    waited = std::regex_search(file_content("/proc/locks"), waiting);
    if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waited) << "vask did not wait for the lock: " << file_content(err);
  // What the first process keeps before it lets the lock go.
  std::set<ino_t> kept;
  for (const char* name : {"pattern-12356.tbl", "pattern-478BC.tbl", "pattern-9ADEF.tbl"}) {
    std::filesystem::copy_file(std::string(PUZZLES_TEST_TABLE_DIR) + "/" + name, dir + "/" + name);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
    kept.insert(st.st_ino);
  }
  close(lock);
  if (!ended) {
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file_content(err).find("building"), std::string::npos) << file_content(err);
  std::set<ino_t> after;
  for (const char* name : {"pattern-12356.tbl", "pattern-478BC.tbl", "pattern-9ADEF.tbl"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
    after.insert(st.st_ino);
  }
  EXPECT_EQ(after, kept);  // loaded, not built and replaced
}

TEST(VaskTables, CtrlCStopsALongSolveWithWhereItWas) {
  // 80 moves from the goal: hours under the plain bound.
  const std::string dir = new_temp_dir();
  const std::string err = dir + "/err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    execl(VASK_BIN, VASK_BIN, "--optimal", "--tables", "none", "--", "-C9DFBAE37254861",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Interrupt it once it is well into its search, not while it starts.
  for (int i = 0; i < 200 && cpu_ticks(pid) < 30; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_NE(file_content(err).find("vask: interrupted at bound "), std::string::npos)
      << file_content(err);
}

// On a terminal (script(1)'s) a long single solve shows its bound and nodes as it goes, and
// -q keeps it silent; both are stopped by SIGINT after a second.
TEST(VaskTables, LongSolveShowsItsProgressOnATerminal) {
  for (const bool quiet : {false, true}) {
    const std::string command = std::string("timeout -s INT 1 ") + VASK_BIN +
                                " --optimal --tables none" + (quiet ? " -q" : "") +
                                " -- -C9DFBAE37254861";
    const ProgramRun run = run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", {});
    EXPECT_EQ(run.out.find("vask: bound ") != std::string::npos, !quiet) << run.out;
    EXPECT_NE(run.out.find("vask: interrupted at bound "), std::string::npos) << run.out;
  }
}

}  // namespace
