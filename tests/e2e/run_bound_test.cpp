// Which bound each run of the programs stands on, as a user meets it: an easy board on a fresh
// machine is answered on the plain bound with nothing built, kept tables serve the jobs they
// repay, --tables forces its bound, $PUZZLES_TABLES forces the same way unless --tables is given
// and is read only by the runs that use the tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "tables/pattern_file.h"
#include "tables/pattern_tables.h"

namespace {

// The tables `dir` holds, by file name.
std::vector<std::string> tables_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    if (entry.path().extension() == ".tbl") names.push_back(entry.path().filename());
  return names;
}

// A new table folder holding a copy of the test tables of `split` (made before any test runs).
std::string folder_with(PatternSplit split) {
  const std::string dir = new_temp_dir();
  const SplitLayout& layout = split_layout(split);
  for (int g = 0; g < layout.groups; ++g) {
    const std::string name = pattern_file_name(layout.group[g]);
    std::filesystem::copy_file(std::string(PUZZLES_TEST_TABLE_DIR) + "/" + name, dir + "/" + name);
  }
  return dir;
}

// A run with its table folder `dir` and $PUZZLES_TABLES as given ("" unset).
ProgramRun run_with(const char* program, const std::vector<std::string>& args,
                    const std::string& dir, const std::string& tables_variable) {
  RunOptions options;
  options.environment = {"PUZZLES_TABLE_DIR=" + dir, tables_variable.empty()
                                                         ? std::string("PUZZLES_TABLES")
                                                         : "PUZZLES_TABLES=" + tables_variable};
  return run_program(program, args, "", options);
}

constexpr char k22[] = "9523ED74-1B8A6FC";
constexpr char k22Line[] = "9523ED74-1B8A6FC: 22 moves URDDLUUURDDDLUUURRRDDD\n";
constexpr char k45[] = "D36472F1E-C8A5B9";  // 762 211 nodes on the plain bound, 92 297 on 5-5-5

TEST(TableChoice, AnEasyBoardOnAFreshMachineIsAnsweredWithNothingBuilt) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = run_with(VASK_BIN, {"--optimal", k22}, dir, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, k22Line);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(tables_in(dir).empty());
  const ProgramRun other = run_with(VASK_BIN, {"--optimal", "69E412F783A-CD5B"}, dir, "");
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out.rfind("69E412F783A-CD5B: 45 moves ", 0), 0u) << other.out;
  EXPECT_TRUE(tables_in(dir).empty());
}

// Korf's instance 7, 52 moves: over 30 M nodes on the plain bound, 0.6 M on 5-5-5. On one
// thread the plain bound may spend what the 5-5-5 build costs (about 15 M nodes), then 5-5-5
// what the 6-6-3 build costs (tens of millions).
TEST(TableChoice, AHardBoardOnAFreshMachineBuildsWhatItRepays) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "tens of millions of nodes: minutes under the sanitizers";
#endif
  const std::string dir = new_temp_dir();
  const ProgramRun run =
      run_with(VASK_BIN, {"--optimal", "-j", "1", "--", "-2D7F6849AC3B15E"}, dir, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("-2D7F6849AC3B15E: 52 moves ", 0), 0u) << run.out;
  EXPECT_NE(run.err.find("building the 5-5-5 pattern tables"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("6-6-3"), std::string::npos) << run.err;
  EXPECT_EQ(tables_in(dir).size(), 3u);
}

// The nodes of a --format json line.
uint64_t nodes_of(const std::string& line) {
  const size_t at = line.find("\"nodes\":");
  return at == std::string::npos ? 0 : std::stoull(line.substr(at + 8));
}

TEST(TableChoice, KeptTablesServeABoardThatTakesLongerThanTheirLoad) {
  const std::string kept = folder_with(PatternSplit::k555);
  const ProgramRun run =
      run_with(VASK_BIN, {"--optimal", "-j", "1", "--format", "json", k45}, kept, "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"length\":45"), std::string::npos) << run.out;
  // A few thousand nodes on the plain bound, then the 5-5-5 tables.
  EXPECT_LT(nodes_of(run.out), 200000u) << run.out;
  EXPECT_EQ(run.err, "");
  const ProgramRun plain =
      run_with(VASK_BIN, {"--optimal", "--tables", "none", "--format", "json", k45}, kept, "");
  EXPECT_EQ(nodes_of(plain.out), 762211u) << plain.out;
}

struct Forcing {
  const char* name;
  std::vector<std::string> args;  // after --optimal
  const char* variable;           // $PUZZLES_TABLES ("" unset)
  const char* built;              // the split built, or "" for none
};

void PrintTo(const Forcing& c, std::ostream* out) {
  *out << c.name;
}

class TablesForce : public testing::TestWithParam<Forcing> {};

// An easy board would need no tables: whatever is built is what was forced.
TEST_P(TablesForce, TheirBoundWhateverTheJob) {
  const Forcing& c = GetParam();
  const std::string dir = new_temp_dir();
  std::vector<std::string> args{"--optimal", "-j", "2"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(k22);
  const ProgramRun run = run_with(VASK_BIN, args, dir, c.variable);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, k22Line);
  const std::string built = std::string("building the ") + c.built + " pattern tables";
  if (*c.built == '\0') {
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(tables_in(dir).empty());
  } else {
    EXPECT_NE(run.err.find(built), std::string::npos) << run.err;
    EXPECT_FALSE(tables_in(dir).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TablesForce,
    testing::Values(Forcing{"TablesOption", {"--tables", "5-5-5"}, "", "5-5-5"},
                    Forcing{"TheVariable", {}, "5-5-5", "5-5-5"},
                    Forcing{"TheOptionOverTheVariable", {"--tables", "none"}, "7-8", ""},
                    Forcing{"TheOptionOverTheVariableToo", {"--tables", "5-5-5"}, "none", "5-5-5"},
                    Forcing{"NoneByTheVariable", {}, "none", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Reader {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int status;  // with PUZZLES_TABLES=bogus
};

void PrintTo(const Reader& c, std::ostream* out) {
  *out << c.name;
}

class BogusTablesVariable : public testing::TestWithParam<Reader> {};

// Only a run that uses the tables reads $PUZZLES_TABLES, and refuses a value that names no bound.
TEST_P(BogusTablesVariable, TroublesOnlyTheRunsThatUseTheTables) {
  const Reader& c = GetParam();
  const std::string dir = new_temp_dir();
  std::vector<std::string> args = c.args;
  if (std::string(c.program) == PUZZLES_BIN) args.insert(args.end(), {"-o", dir + "/out"});
  const ProgramRun run = run_with(c.program, args, dir, "bogus");
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.status == 2) {
    EXPECT_NE(run.err.find("PUZZLES_TABLES needs 7-8, 6-6-3, 5-5-5 or none, not 'bogus'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
  } else {
    EXPECT_EQ(run.err.find("PUZZLES_TABLES"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(tables_in(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BogusTablesVariable,
    testing::Values(
        Reader{"VaskHelp", VASK_BIN, {"--help"}, 0},
        Reader{"VaskVersion", VASK_BIN, {"--version"}, 0},
        Reader{"VaskBoard", VASK_BIN, {"123456789ABCDE-F"}, 0},
        Reader{"VaskOptimalWithoutTables", VASK_BIN, {"--optimal", "--tables", "none", k22}, 0},
        Reader{"PuzzlesLayer", PUZZLES_BIN, {"--exact", "10"}, 0},
        Reader{"PuzzlesSampleWithoutTables",
               PUZZLES_BIN,
               {"--exact", "40", "--sample", "1", "--seed", "1", "--tables", "none"},
               0},
        Reader{"VaskOptimal", VASK_BIN, {"--optimal", k22}, 2},
        Reader{"VaskOptimalBatch", VASK_BIN, {"--optimal", "-"}, 2},
        Reader{"VaskBuildTables", VASK_BIN, {"--build-tables"}, 2},
        Reader{"PuzzlesSample", PUZZLES_BIN, {"--exact", "45", "--sample", "1", "--seed", "1"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The announcement of a sample on a terminal (script(1)'s) names its bound.
struct SampleBound {
  const char* name;
  std::string args;      // after puzzles
  bool kept_555;         // the folder holds the 5-5-5 tables (else it is empty)
  const char* variable;  // $PUZZLES_TABLES ("" unset)
  const char* bound;     // the end of the announcement's "by rejection on the ..."
};

void PrintTo(const SampleBound& c, std::ostream* out) {
  *out << c.name;
}

class SampleAnnouncement : public testing::TestWithParam<SampleBound> {};

TEST_P(SampleAnnouncement, NamesTheBoundTheSampleStandsOn) {
  const SampleBound& c = GetParam();
  const std::string dir = c.kept_555 ? folder_with(PatternSplit::k555) : new_temp_dir();
  const std::string variable =
      *c.variable == '\0' ? "-u PUZZLES_TABLES" : std::string("PUZZLES_TABLES=") + c.variable;
  const std::string command = "env " + variable + " PUZZLES_TABLE_DIR=" + dir + " " + PUZZLES_BIN +
                              " " + c.args + " -o " + dir + "/out";
  const ProgramRun run = run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", {});
  EXPECT_NE(run.out.find(std::string("by rejection on the ") + c.bound), std::string::npos)
      << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleAnnouncement,
    testing::Values(
        // One board 45 moves away takes a chunk of candidates: a third of a second on the plain
        // bound, more than half of it saved on the kept 5-5-5 tables, not enough to build them.
        SampleBound{"FreshMachine", "--exact 45 --sample 1 --seed 1 -j 1", false, "",
                    "plain bound"},
        SampleBound{"KeptTables", "--exact 45 --sample 1 --seed 1 -j 1", true, "",
                    "5-5-5 pattern tables"},
        SampleBound{"KeptTablesNotForced", "--exact 45 --sample 1 --seed 1 -j 1 --tables none",
                    true, "", "plain bound"},
        SampleBound{"ForcedByTheOption", "--exact 45 --sample 1 --seed 1 -j 1 --tables 5-5-5",
                    false, "", "5-5-5 pattern tables"},
        SampleBound{"ForcedByTheVariable", "--exact 45 --sample 1 --seed 1 -j 1", false, "5-5-5",
                    "5-5-5 pattern tables"},
        SampleBound{"TheOptionOverTheVariable", "--exact 45 --sample 1 --seed 1 -j 1 --tables none",
                    true, "5-5-5", "plain bound"}),
    [](const auto& info) { return std::string(info.param.name); });

// A deep sample repays the 7-8 build: refused here for its time, it says so before building
// anything.
TEST(TableChoice, ADeepSampleOnAFreshMachineWouldBuildTheLargeTables) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = run_with(PUZZLES_BIN,
                                  {"--exact", "72", "--sample", "20", "--seed", "1", "-j", "1",
                                   "--max-hours", "0.0001", "-o", dir + "/out"},
                                  dir, "");
  EXPECT_EQ(run.status, 6) << run.err;
  EXPECT_NE(run.err.find("building the 7-8 pattern tables first would take about"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(tables_in(dir).empty());
}

}  // namespace
