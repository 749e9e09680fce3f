// puzzles --exact and --sample as a user runs them: the records, the output choices, the
// refusals that touch no file, and the runs that fail without leaving a file behind.
#include "puzzles/exact_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/program_run.h"
#include "support/true_distance.h"

namespace {

namespace fs = std::filesystem;

ProgramRun puzzles(const std::string& dir, const std::vector<std::string>& args,
                   uint64_t data_limit = 0) {
  return run_program(PUZZLES_BIN, args, "", RunOptions{dir, data_limit});
}

std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The boards of a file's records, each checked to be a record of `depth`.
std::vector<std::string> boards_of(const std::string& content, int depth) {
  std::vector<std::string> boards;
  const std::regex record("vask ([1-9A-F-]{16}) Level_" + std::to_string(depth));
  std::smatch m;
  for (const std::string& r : batch_records(content)) {
    EXPECT_TRUE(std::regex_match(r, m, record)) << r;
    boards.push_back(m[1]);
  }
  return boards;
}

// The layer's boards by the plain breadth-first search over strings of the test support.
std::set<std::string> plain_layer(int depth) {
  const std::vector<std::string>& layer = true_distances(depth).layers[static_cast<size_t>(depth)];
  return std::set<std::string>(layer.begin(), layer.end());
}

TEST(ExactRun, WritesTheWholeLayerToTheFileOrStandardOutputAlike) {
  const std::string dir = new_temp_dir();
  const ProgramRun to_default = puzzles(dir, {"--exact", "9"});
  ASSERT_EQ(to_default.status, 0) << to_default.err;
  EXPECT_EQ(to_default.out, "");
  const std::string file = file_content(dir + "/Puzzles.dat");
  const std::vector<std::string> boards = boards_of(file, 9);
  EXPECT_EQ(std::set<std::string>(boards.begin(), boards.end()), plain_layer(9));
  EXPECT_EQ(boards.size(), plain_layer(9).size());  // each once
  EXPECT_EQ(file.substr(0, 2), "\r\n");
  EXPECT_NE(file.substr(file.size() - 2), "\r\n");

  const ProgramRun to_named = puzzles(dir, {"--exact", "9", "--output", "named.dat", "-j", "3"});
  ASSERT_EQ(to_named.status, 0) << to_named.err;
  EXPECT_EQ(file_content(dir + "/named.dat"), file);
  const ProgramRun to_stdout = puzzles(dir, {"--exact", "9", "-o", "-", "-q"});
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, file);
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"Puzzles.dat", "named.dat"}));
}

// Progress goes to standard error only when it is a terminal (here the pseudo-terminal of
// script(1)), and -q silences it there too.
TEST(ExactRun, ProgressOnlyOnATerminalAndNotWhenQuiet) {
  const std::string dir = new_temp_dir();
  const auto on_terminal = [&](const std::string& options) {
    const std::string command = std::string(PUZZLES_BIN) + " --exact 12 -o x.dat " + options;
    return run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", RunOptions{dir, 0});
  };
  const ProgramRun shown = on_terminal("");
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("puzzles: 7808 boards of layer 12"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("layer 12:           7808 boards"), std::string::npos) << shown.out;
  const ProgramRun quiet = on_terminal("-q");
  ASSERT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find("layer"), std::string::npos) << quiet.out;
  const ProgramRun piped = puzzles(dir, {"--exact", "12", "-o", "x.dat"});
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

// A large last layer shows how far it has streamed, each line overwritten by the next and the
// last by the layer's own line.
TEST(ExactRun, LastLayerShowsItsProgressOnATerminal) {
  const std::string dir = new_temp_dir();
  const std::string command = std::string(PUZZLES_BIN) + " --exact 21 -o /dev/null";
  const ProgramRun shown =
      run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", RunOptions{dir, 0});
  ASSERT_EQ(shown.status, 0) << shown.out;
  const std::regex streaming("\rlayer 21: +([0-9]+) boards +[0-9.]+ s +([0-9.]+)% done");
  std::vector<uint64_t> streamed;
  for (auto it = std::sregex_iterator(shown.out.begin(), shown.out.end(), streaming);
       it != std::sregex_iterator(); ++it)
    streamed.push_back(std::stoull((*it)[1]));
  EXPECT_GE(streamed.size(), 16u) << shown.out;
  EXPECT_TRUE(std::is_sorted(streamed.begin(), streamed.end()));
  EXPECT_LT(streamed.back(), 3098270u);
  EXPECT_NE(shown.out.find("% done\033[K\rlayer 21:        3098270 boards"), std::string::npos)
      << shown.out;
}

TEST(ExactRun, SameBytesForOneAndManyThreads) {
  const std::string dir = new_temp_dir();
  const ProgramRun one = puzzles(dir, {"--exact", "16", "-o", "-", "-j", "1"});
  const ProgramRun many = puzzles(dir, {"--exact", "16", "-o", "-", "-j", "4"});
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(many.status, 0);
  EXPECT_GT(one.out.size(), 100000u * 32);
  EXPECT_EQ(one.out, many.out);
}

TEST(ExactRun, SampleIsRepeatableAndEveryBoardIsAtTheDistance) {
  const std::string dir = new_temp_dir();
  const ProgramRun one =
      puzzles(dir, {"--exact", "12", "--sample", "300", "--seed", "5", "-o", "-", "-j", "1"});
  const ProgramRun four =
      puzzles(dir, {"--exact", "12", "--sample", "300", "--seed", "5", "-o", "-", "-j", "4"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, four.out);
  const std::vector<std::string> boards = boards_of(one.out, 12);
  const std::set<std::string> chosen(boards.begin(), boards.end());
  EXPECT_EQ(boards.size(), 300u);
  EXPECT_EQ(chosen.size(), boards.size());
  const std::set<std::string> layer = plain_layer(12);
  for (const std::string& b : chosen)
    EXPECT_TRUE(layer.count(b)) << b;

  // Without a seed one is chosen and printed, and it repeats the run.
  const ProgramRun unseeded = puzzles(dir, {"--exact", "12", "--sample", "300", "-o", "-"});
  ASSERT_EQ(unseeded.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(unseeded.err, m, std::regex("--seed ([0-9]+)"))) << unseeded.err;
  EXPECT_EQ(puzzles(dir, {"--exact", "12", "--sample", "300", "--seed", m[1], "-o", "-"}).out,
            unseeded.out);
  EXPECT_NE(unseeded.out, one.out);  // another seed, another sample (equal by 1 chance in 10^500)
}

// Far from the goal the sample is drawn by rejection with the optimal solver: the same bytes
// for any thread count, distinct boards, and vask --optimal finds every one at its tag.
TEST(ExactRun, DeepSampleIsRepeatableAndExact) {
  const std::string dir = new_temp_dir();
  const std::vector<std::string> args = {"--exact", "34", "--sample", "12",
                                         "--seed",  "7",  "-o",       "-"};
  std::vector<std::string> one_thread = args, four_threads = args;
  one_thread.insert(one_thread.end(), {"-j", "1"});
  four_threads.insert(four_threads.end(), {"-j", "4"});
  const ProgramRun one = puzzles(dir, one_thread);
  const ProgramRun four = puzzles(dir, four_threads);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, four.out);
  const std::vector<std::string> boards = boards_of(one.out, 34);
  EXPECT_EQ(boards.size(), 12u);
  EXPECT_EQ(std::set<std::string>(boards.begin(), boards.end()).size(), boards.size());
  const ProgramRun judged = run_program(VASK_BIN, {"--optimal"}, one.out, RunOptions{dir, 0});
  EXPECT_EQ(judged.status, 0) << judged.err;
  EXPECT_NE(judged.out.find("Records: 12 read, 12 at their tag, 0 closer, 0 farther"),
            std::string::npos)
      << judged.out;
}

// --method picks the way a sample is drawn; each way is exact and repeatable on its own, and
// the default never takes the layer past depth 30, whatever the count.
TEST(ExactRun, MethodChoosesHowASampleIsDrawn) {
  const std::string dir = new_temp_dir();
  const auto sample = [&](const std::string& depth, const std::string& method) {
    std::vector<std::string> args = {"--exact", depth, "--sample", "6", "--seed", "11", "-o", "-"};
    if (!method.empty()) args.insert(args.end(), {"--method", method});
    const ProgramRun run = puzzles(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const std::string by_default = sample("22", "");  // the layer is cheaper here
  EXPECT_EQ(sample("22", "layer"), by_default);
  EXPECT_EQ(sample("22", "auto"), by_default);
  const std::string by_rejection = sample("22", "rejection");
  EXPECT_NE(by_rejection, by_default);  // another exact sample (equal by 1 chance in 10^30)
  const std::vector<std::string> boards = boards_of(by_rejection, 22);
  EXPECT_EQ(boards.size(), 6u);
  EXPECT_EQ(std::set<std::string>(boards.begin(), boards.end()).size(), boards.size());
  const ProgramRun judged = run_program(VASK_BIN, {"--optimal"}, by_rejection, RunOptions{dir, 0});
  EXPECT_NE(judged.out.find("Records: 6 read, 6 at their tag"), std::string::npos) << judged.out;

  // A huge sample at 33 would cost less from the layer, but the layer needs 25 GB: rejection.
  EXPECT_TRUE(sample_by_rejection(33, 100000000, SampleMethod::kAuto));
  EXPECT_FALSE(sample_by_rejection(30, 100000000, SampleMethod::kAuto));
  EXPECT_FALSE(sample_by_rejection(45, 1, SampleMethod::kLayer));
}

TEST(ExactRun, SampleOfTheWholeLayerIsTheLayer) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = puzzles(dir, {"--exact", "7", "--sample", "212", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> boards = boards_of(run.out, 7);
  EXPECT_EQ(boards.size(), 212u);
  EXPECT_EQ(std::set<std::string>(boards.begin(), boards.end()), plain_layer(7));
}

// Bad command lines: status 2, one line naming what is wrong and one pointing at --help on
// stderr, before anything is read or written.
struct UsageCase {
  std::vector<std::string> args;
  std::string reason;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  for (const std::string& a : c.args)
    *os << a << ' ';
}

class ExactRunUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ExactRunUsage, RefusedInOneLineAndNoFile) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = puzzles(dir, GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "puzzles: " + GetParam().reason + "\nTry 'puzzles --help'.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(folder_names(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, ExactRunUsage,
    testing::Values(
        UsageCase{{"--exact"}, "option '--exact' needs a value"},
        UsageCase{{"--exact", "-1"}, "--exact needs a distance 0-80, not '-1'"},
        UsageCase{{"--exact=-1"}, "--exact needs a distance 0-80, not '-1'"},
        UsageCase{{"--exact", "81"}, "--exact needs a distance 0-80, not '81'"},
        UsageCase{{"--exact", "7x"}, "--exact needs a distance 0-80, not '7x'"},
        UsageCase{{"--exact", "3", "--exact", "4"}, "option '--exact' given twice"},
        UsageCase{{"--exact", "3", "--quiet=abc"}, "option '--quiet' takes no value"},
        UsageCase{{"--bogus"}, "unknown option '--bogus'"},
        UsageCase{{"--exat", "3"}, "unknown option '--exat'; did you mean '--exact'?"},
        UsageCase{{"--exact", "3", "--smaple=4"},
                  "unknown option '--smaple'; did you mean '--sample'?"},
        UsageCase{{"--dpeth", "3"}, "unknown option '--dpeth'; did you mean '--depth'?"},
        UsageCase{{"--exact", "3", "stray"}, "unexpected argument 'stray'"},
        UsageCase{{"--", "--exact", "3"}, "unexpected argument '--exact'"},
        UsageCase{{"-o", "out.dat"}, "--exact D or --depth N is required"},
        UsageCase{{"--exact", "3", "-j", "0"}, "--threads needs a count 1-1024, not '0'"},
        UsageCase{{"--exact", "3", "--sample", "0"},
                  "--sample needs a count of at least 1, not '0'"},
        UsageCase{{"--exact", "3", "--seed", "1"}, "--seed needs --sample"},
        UsageCase{{"--exact", "3", "--method", "layer"}, "--method needs --sample"},
        UsageCase{{"--exact", "3", "--sample", "2", "--method", "bfs"},
                  "--method needs auto, layer or rejection, not 'bfs'"},
        UsageCase{{"--exact", "3", "--format", "csv"},
                  "--format needs records, lines, json or numbers, not 'csv'"},
        UsageCase{{"--depth", "81"}, "--depth needs a depth 0-80, not '81'"},
        UsageCase{{"--depth", "3", "--exact", "3"}, "--depth and --exact exclude each other"},
        UsageCase{{"--depth", "3", "-o", "x.dat"}, "--output needs --exact"},
        UsageCase{{"--depth", "3", "--format", "lines"}, "--format needs --exact"},
        UsageCase{{"--exact", "3", "--numbers", "blank-last"}, "--numbers needs --format numbers"},
        UsageCase{{"--exact", "3", "--format", "numbers", "--numbers", "last"},
                  "--numbers needs blank-first or blank-last, not 'last'"},
        UsageCase{{"--depth", "3", "--numbers", "blank-last"}, "--numbers needs --exact"}));

TEST(ExactRun, HelpAndVersionWriteNoFile) {
  const std::string dir = new_temp_dir();
  const ProgramRun help = puzzles(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--exact D"), std::string::npos) << help.out;
  const ProgramRun version = puzzles(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  // Both programs say their version in one format.
  const ProgramRun vask_version = run_program(VASK_BIN, {"--version"}, "", RunOptions{dir, 0});
  EXPECT_EQ(vask_version.status, 0);
  EXPECT_EQ(version.out.rfind("puzzles (puzzles toolkit) ", 0), 0u) << version.out;
  EXPECT_EQ("puzzles" + vask_version.out.substr(4), version.out);
  EXPECT_TRUE(folder_names(dir).empty());

  // What they print must reach standard output, or the status says it did not.
  for (const char* option : {"--help", "--version"}) {
    for (const char* redirect : {">/dev/full", ">&-"}) {
      const ProgramRun failed = run_program(
          "/bin/sh", {"-c", std::string("exec \"$0\" \"$@\" ") + redirect, PUZZLES_BIN, option}, "",
          RunOptions{dir, 0});
      EXPECT_EQ(failed.status, 1) << option << redirect;
      EXPECT_NE(failed.err.find("puzzles: cannot write standard output"), std::string::npos)
          << failed.err;
    }
  }
}

// A sample larger than its layer, even one past what 64 bits hold, is refused with the layer's
// size, in the same words.
TEST(ExactRun, SampleLargerThanTheLayerIsRefusedWithItsSize) {
  const std::string dir = new_temp_dir();
  for (const char* count : {"11", "99999999999999999999"}) {
    const ProgramRun run = puzzles(dir, {"--exact", "3", "--sample", count});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "puzzles: --sample " + std::string(count) +
                           " is more than the 10 boards of layer 3\n");
  }
  const ProgramRun one = puzzles(dir, {"--exact", "0", "--sample", "2"});
  EXPECT_EQ(one.err, "puzzles: --sample 2 is more than the 1 board of layer 0\n");
  EXPECT_TRUE(folder_names(dir).empty());
}

// Runs that cannot or did not finish leave the old Puzzles.dat exactly as it was and no file
// beside it.
class ExactRunFailure : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = new_temp_dir();
    std::ofstream(dir_ + "/Puzzles.dat") << "old";
  }
  void expect_untouched() {
    EXPECT_EQ(file_content(dir_ + "/Puzzles.dat"), "old");
    EXPECT_EQ(folder_names(dir_), (std::set<std::string>{"Puzzles.dat"}));
  }
  std::string dir_;
};

TEST_F(ExactRunFailure, NotEnoughMemoryUnderADataLimitIsRefusedUpFront) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  const ProgramRun run = puzzles(dir_, {"--exact", "24"}, 64 << 20);
  EXPECT_EQ(run.status, 6);
  // Both figures: what the layer needs and what the limit allows.
  EXPECT_TRUE(std::regex_search(run.err, std::regex("needs about .*\\(([0-9]+) bytes\\).* only "
                                                    ".*\\(67108864 bytes\\)")))
      << run.err;
  expect_untouched();

  // A sample from the layer that does not fit names the other method and its time; a sample by
  // rejection that does not fit says so in its own words.
  const ProgramRun from_layer =
      puzzles(dir_, {"--exact", "24", "--sample", "9", "--method", "layer"}, 64 << 20);
  EXPECT_EQ(from_layer.status, 6);
  EXPECT_NE(from_layer.err.find("layer 24 needs about"), std::string::npos) << from_layer.err;
  EXPECT_NE(from_layer.err.find("--method rejection would draw the 9 boards"), std::string::npos)
      << from_layer.err;
  // Whatever the cores, no sample fits a data limit smaller than the libraries' own start.
  const ProgramRun by_rejection = puzzles(dir_, {"--exact", "45", "--sample", "9"}, 4 << 20);
  EXPECT_EQ(by_rejection.status, 6);
  EXPECT_NE(by_rejection.err.find("a sample of 9 boards by rejection needs about"),
            std::string::npos)
      << by_rejection.err;
  expect_untouched();
}

// The memory announced covers what the run takes under a data limit and under an address-space
// limit, the libraries, the threads' stacks and a build of the tables included: with the limit
// at the announced figure the run completes. The figure is read from the refusal under a limit
// that nothing fits: the least the run fits in, or for a run that builds tables the figure of
// the run on them. "@" in the arguments stands for an empty folder for the tables.
struct AnnouncedCase {
  const char* name;
  std::vector<std::string> args;
  bool builds_tables = false;
};

void PrintTo(const AnnouncedCase& c, std::ostream* out) {
  *out << c.name;
}

class ExactRunUnderTheAnnouncedLimit
    : public testing::TestWithParam<std::tuple<AnnouncedCase, bool>> {};

TEST_P(ExactRunUnderTheAnnouncedLimit, Completes) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under the program's figure";
#endif
  const AnnouncedCase& c = std::get<0>(GetParam());
  const bool address = std::get<1>(GetParam());
  const std::string dir = new_temp_dir();
  const std::string tables = new_temp_dir();
  std::vector<std::string> args = c.args;
  std::replace(args.begin(), args.end(), std::string("@"), tables);
  args.insert(args.end(), {"-q", "-o", "/dev/null"});
  const auto limited = [&](uint64_t bytes) {
    RunOptions options;
    options.dir = dir;
    (address ? options.address_limit_bytes : options.data_limit_bytes) = bytes;
    return run_program(PUZZLES_BIN, args, "", options);
  };
  // 12 MB of address space holds the program and its libraries, but not their start.
  const ProgramRun refused = limited(address ? 12000000 : 1 << 20);
  ASSERT_EQ(refused.status, 6) << refused.err;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(refused.err, m,
                        std::regex(std::string(c.builds_tables ? "pattern tables it " : "") +
                                   "needs about [0-9.]+ [MG]B \\(([0-9]+) bytes\\) of " +
                                   (address ? "address space" : "memory"))))
      << refused.err;
  const ProgramRun run = limited(std::stoull(m[1]));
  EXPECT_EQ(run.status, 0) << run.err;
  if (c.builds_tables) {
    EXPECT_NE(run.err.find("building the 5-5-5 pattern tables"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not enough memory"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExactRunUnderTheAnnouncedLimit,
    testing::Combine(
        testing::Values(AnnouncedCase{"Layer16OnOneThread", {"--exact", "16", "-j", "1"}},
                        AnnouncedCase{"Layer16OnTwoThreads", {"--exact", "16", "-j", "2"}},
                        AnnouncedCase{"Layer16OnFifteenThreads", {"--exact", "16", "-j", "15"}},
                        AnnouncedCase{"Layer21OnFifteenThreads", {"--exact", "21", "-j", "15"}},
                        AnnouncedCase{"Layer22OnTwoThreads", {"--exact", "22", "-j", "2"}},
                        AnnouncedCase{"LayerOnEveryCore", {"--exact", "20"}},
                        AnnouncedCase{"SampleByRejection",
                                      {"--exact", "40", "--sample", "300", "--seed", "1",
                                       "--tables", "none"}},
                        // Deep enough that the sample pays for a build of the small tables.
                        AnnouncedCase{"SampleThatBuildsTables",
                                      {"--exact", "51", "--sample", "5", "--seed", "1", "-j", "2",
                                       "--tables", "5-5-5", "--table-dir", "@"},
                                      true}),
        testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "UnderItsAddressSpace" : "UnderItsData");
    });

TEST_F(ExactRunFailure, WriteThatFailsMidwayLeavesTheOldFile) {
  // A file size limit makes the writes fail with EFBIG once 100 kB are out. The program starts
  // with SIGXFSZ at its default, which would kill it: it must ignore the signal itself to see
  // the error.
  const ProgramRun run =
      run_program(PUZZLES_BIN, {"--exact", "14"}, "", RunOptions{dir_, 0, 100000});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
  expect_untouched();
}

TEST_F(ExactRunFailure, FullDeviceIsAWriteError) {
  const ProgramRun run = puzzles(dir_, {"--exact", "5", "-o", "/dev/full"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
  expect_untouched();
}

TEST_F(ExactRunFailure, FolderOfThatNameIsAnOpenError) {
  fs::remove(dir_ + "/Puzzles.dat");
  fs::create_directory(dir_ + "/Puzzles.dat");
  const ProgramRun run = puzzles(dir_, {"--exact", "5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;
  EXPECT_EQ(folder_names(dir_), (std::set<std::string>{"Puzzles.dat"}));
}

}  // namespace
