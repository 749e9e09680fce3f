// The figures of an exact run's plan as a user meets them: on a terminal the announced memory
// lies above the run's measured peak, and within 1.3 times it wherever the peak does not hang on
// how the machine schedules the run's threads; a run is refused only when its need does not fit,
// and then touches nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

constexpr uint64_t kMB = 1000 * 1000;

struct Announced {
  int status;
  std::string said;     // what the terminal showed
  uint64_t memory;      // the memory announced, in bytes (0 when none was)
  uint64_t peak_bytes;  // the run's peak resident memory
};

// A folder for the tables: "@empty" a new empty one, "@kept" a new one holding a copy of the
// test tables of 5-5-5 (made before any test runs).
std::string table_folder(const std::string& kind) {
  const std::string dir = new_temp_dir();
  if (kind == "@kept") {
    for (const char* name : {"pattern-12356.tbl", "pattern-478BC.tbl", "pattern-9ADEF.tbl"})
      std::filesystem::copy_file(std::string(PUZZLES_TEST_TABLE_DIR) + "/" + name,
                                 dir + "/" + name);
  }
  return dir;
}

// Runs puzzles with `args` on a terminal (script(1)) and measures its peak: the largest
// resident set among the processes that script waited for, puzzles being the large one. The run
// reads no variable of the tables and no cache of the user's ($HOME and $XDG_CACHE_HOME are
// scratch folders); "@empty" and "@kept" in the arguments stand for table folders (above).
Announced run_on_terminal(const std::vector<std::string>& args) {
  const std::string dir = new_temp_dir();
  std::string command = "env -u PUZZLES_TABLES -u PUZZLES_TABLE_DIR HOME=" + dir +
                        " XDG_CACHE_HOME=" + dir + "/cache " + std::string(PUZZLES_BIN);
  for (const std::string& arg : args)
    command += " " + (arg[0] == '@' ? table_folder(arg) : arg);
  command += " -o out.dat";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int said = open((dir + "/said").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDONLY);
    dup2(said, STDOUT_FILENO);
    dup2(none, STDIN_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl("/usr/bin/script", "script", "-qec", command.c_str(), "/dev/null", nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Announced run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                file_content(dir + "/said"), 0, static_cast<uint64_t>(usage.ru_maxrss) * 1024};
  std::smatch m;
  if (std::regex_search(run.said, m,
                        std::regex("about [0-9.]+ [MG]B \\(([0-9]+) bytes\\) of "
                                   "memory, about [^\\r\\n]+ on [0-9]+ threads?")))
    run.memory = std::stoull(m[1]);
  return run;
}

struct Figures {
  const char* name;
  std::vector<std::string> args;  // after puzzles; the threads and tables always given
  double within = 1.3;            // the most the figure may be, in times the peak (0: no most)
};

void PrintTo(const Figures& c, std::ostream* out) {
  *out << c.name;
}

class AnnouncedMemory : public testing::TestWithParam<Figures> {
 protected:
  void SetUp() override {
#ifdef PUZZLES_SANITIZED
    GTEST_SKIP() << "the sanitizers' own memory is no part of the plan";
#endif
  }
};

// The memory announced lies above the run's peak, and for a small sample (one that builds the
// tables it repays included) within 1.3 times it, whatever the threads: those asked for start up
// to one a core. What some runs touch depends on how many of their threads take part in the
// work, and how, which the scheduler decides and no test controls. A layer on many threads counts
// each thread's whole scratch, of which a thread on a quiet machine touches little more than
// half (layer 22 on 15 threads: 51.8 MB for a peak of 37.6 MB quiet and 45.9 MB under load), so
// it is held within 1.6 times its peak, which still catches its threads' scratch counted
// twice (69 MB, 1.85 times the quiet peak). Two kinds are judged from below only: a deep sample on
// many threads counts a search for each, which few of its threads may come to need; and a small
// layer on many threads, whose work lasts a few milliseconds, counts the memory of each helper that
// takes part, over a quarter of its figure on 15 threads, while on a loaded machine many of them
// never get a core before the work is done (announced 8.6 MB against a peak of 6.1-7.5 MB, by the
// load). The same layer on one thread, and on two, where the one helper's share is some 2% of the
// figure, is judged from both sides.
TEST_P(AnnouncedMemory, LiesAboveThePeakAndNotFarAboveIt) {
  const Figures& c = GetParam();
  const Announced run = run_on_terminal(c.args);
  ASSERT_EQ(run.status, 0) << run.said;
  ASSERT_NE(run.memory, 0u) << run.said;
  EXPECT_GE(run.memory, run.peak_bytes) << run.said;
  if (c.within > 0) {
    EXPECT_LE(static_cast<double>(run.memory), c.within * static_cast<double>(run.peak_bytes))
        << run.said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AnnouncedMemory,
    testing::Values(
        Figures{"Layer22OnOneThread", {"--exact", "22", "-j", "1"}},
        Figures{"Layer22OnFifteen", {"--exact", "22", "-j", "15"}, 1.6},
        Figures{"Layer20OnTwo", {"--exact", "20", "-j", "2"}},
        Figures{"Layer12OnOneThread", {"--exact", "12", "-j", "1"}},
        Figures{"Layer12OnTwo", {"--exact", "12", "-j", "2"}},
        Figures{"Layer12OnFifteen", {"--exact", "12", "-j", "15"}, 0},
        Figures{
            "SampleOfTheLayer",
            {"--exact", "23", "--sample", "100", "--method", "layer", "--seed", "1", "-j", "2"}},
        // A sample that builds the tables it repays, from an empty folder.
        Figures{"SampleBuildingOnOneThread",
                {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "1", "--table-dir",
                 "@empty"}},
        Figures{"SampleBuildingOnTwo",
                {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "2", "--table-dir",
                 "@empty"}},
        Figures{"SampleBuildingOnFifteen",
                {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "15", "--table-dir",
                 "@empty"}},
        Figures{
            "SampleOnKeptTablesOnOneThread",
            {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "1", "--table-dir", "@kept"}},
        Figures{"SampleOnKeptTablesOnFifteen",
                {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "15", "--table-dir",
                 "@kept"}},
        Figures{"SampleWithoutTablesOnTwo",
                {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "2", "--tables", "none"}},
        Figures{
            "SampleOnMoreThreadsThanCores",
            {"--exact", "40", "--sample", "100", "--seed", "1", "-j", "64", "--tables", "none"}},
        Figures{"DeepSampleOnFifteen",
                {"--exact", "54", "--sample", "2", "--seed", "1", "-j", "15", "--tables", "5-5-5",
                 "--table-dir", "@kept"},
                0}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a data limit, a run whose need fits goes ahead and one whose need does not is refused
// with status 6 before it touches its output.
struct LimitCase {
  const char* name;
  std::vector<std::string> args;
  uint64_t data_limit;
  int status;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class PlanUnderADataLimit : public testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
#ifdef PUZZLES_SANITIZED
    GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  }
};

TEST_P(PlanUnderADataLimit, RefusesOnlyWhatDoesNotFit) {
  const LimitCase& c = GetParam();
  const std::string dir = new_temp_dir();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"-q", "-o", "out"});
  const ProgramRun run = run_program(PUZZLES_BIN, args, "", RunOptions{dir, c.data_limit});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(file_content(dir + "/out").empty(), c.status != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanUnderADataLimit,
    testing::Values(
        // Threads that the sampler does not keep busy are no reason to refuse it: it peaks at
        // a few MB, its threads' stacks take 5 MB each.
        LimitCase{"SampleByRejectionFits",
                  {"--exact", "40", "--sample", "100", "--seed", "1"},
                  150 * kMB,
                  0},
        LimitCase{"LayerOnOneThreadFits", {"--exact", "20", "-j", "1"}, 60 * kMB, 0},
        // Layer 22 takes some 30 MB of data on one thread.
        LimitCase{"LayerDoesNotFit", {"--exact", "22"}, 25 * kMB, 6},
        // -j past the cores starts one thread a core, so the stacks of the rest count for
        // nothing.
        LimitCase{"ThreadsPastTheCoresDoNotCount",
                  {"--exact", "40", "--sample", "10", "--seed", "1", "-j", "64"},
                  150 * kMB,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
