// vask run as a user would: single boards, refusals, whole batch files from puzzles, and the
// memory stop.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

namespace {

ProgramRun vask(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& dir = "", uint64_t data_limit = 0) {
  return run_program(VASK_BIN, args, input, RunOptions{dir, data_limit});
}

// The report without its clock lines, which depend on the second the solve ran in; each must
// still show whole seconds.
std::string without_clock(const std::string& report) {
  std::string text = report;
  for (size_t at = text.find("\nClock: "); at != std::string::npos;
       at = text.find("\nClock: ", at)) {
    const size_t end = text.find('\n', at + 1);
    EXPECT_TRUE(
        testing::internal::RE::FullMatch(text.substr(at, end - at), "\nClock: [0-9]+\\.000000 "))
        << text.substr(at, end - at);
    text.erase(at, end - at);
  }
  return text;
}

TEST(VaskSolve, KnownBoards) {
  struct Case {
    std::vector<std::string> args;
    std::string report;
  };
  const Case cases[] = {
      {{"123456789ABCDEF-"},
       "\nSolving 123456789ABCDEF-\nStep 1: connected in 0 moves"
       "\nNodes Expanded: S->G      0  Depth 1\nNodes Expanded: G->S      0  Depth 0"
       "\nMoves Considered:         0\nPuzzles generated:        1\n"},
      {{"123456789ABCD-EF", "Level_2"},
       "\nSolving 123456789ABCD-EF Level_2\nStep 3: connected in 2 moves"
       "\nNodes Expanded: S->G      1  Depth 1\nNodes Expanded: G->S      1  Depth 1"
       "\nMoves Considered:         5\nPuzzles generated:        7\n"},
      {{"123456789ABC-DEF"},
       "\nSolving 123456789ABC-DEF\nStep 5: connected in 3 moves"
       "\nNodes Expanded: S->G      1  Depth 1\nNodes Expanded: G->S      4  Depth 2"
       "\nMoves Considered:        12\nPuzzles generated:       13\n"},
      {{"12345678-ABC9DEF", "Level_4"},
       "\nSolving 12345678-ABC9DEF Level_4\nStep 3: connected in 4 moves"
       "\nNodes Expanded: S->G      5  Depth 2\nNodes Expanded: G->S      7  Depth 2"
       "\nMoves Considered:        33\nPuzzles generated:       31\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = vask(c.args);
    EXPECT_EQ(run.status, 0) << c.args[0];
    EXPECT_EQ(without_clock(run.out), c.report) << c.args[0];
    EXPECT_EQ(run.err, "") << c.args[0];
  }
}

TEST(VaskSolve, LongerBoardsConnectAtTheirParity) {
  // Boards 10 and 14 moves from the goal (each move takes a tile one square farther from home);
  // the solve's connections are path lengths, never shorter than the distance and of its parity.
  struct Case {
    const char* board;
    int distance;
  };
  for (const Case& c : {Case{"51239674DAB8E-FC", 10}, Case{"-5239174D6B8EAFC", 14}}) {
    const ProgramRun run = vask({c.board});
    ASSERT_EQ(run.status, 0) << c.board;
    const size_t at = run.out.find("connected in ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const int length = std::stoi(run.out.substr(at + 13));
    EXPECT_GE(length, c.distance) << c.board;
    EXPECT_EQ(length % 2, c.distance % 2) << c.board;
  }
}

// A board whose blank is in the first square starts with '-', and its record is still a command
// line of vask: an argument of board shape is a board, never an option. Other arguments that
// start with '-' stay options, so a mistyped one is refused.
TEST(VaskSolve, BoardStartingWithTheBlankIsABoardNotAnOption) {
  struct Case {
    std::vector<std::string> args;
    const char* solving;
  };
  const Case cases[] = {
      {{"-B2716A35984DEFC", "Level_20"},
       "\nSolving -B2716A35984DEFC Level_20\nStep 3: connected in 20"},
      {{"--", "-B2716A35984DEFC"}, "\nSolving -B2716A35984DEFC\nStep 3: connected in 20"},
      {{"-5239174D6B8EAFC"}, "\nSolving -5239174D6B8EAFC\nStep"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = vask(c.args);
    EXPECT_EQ(run.status, 0) << c.args[0] << run.err;
    EXPECT_EQ(run.out.rfind(c.solving, 0), 0u) << run.out;
  }
  const ProgramRun optimal = vask({"--optimal", "-B2716A35984DEFC", "Level_20"});
  EXPECT_EQ(optimal.status, 0) << optimal.err;
  EXPECT_EQ(optimal.out.rfind("-B2716A35984DEFC Level_20: 20 moves ", 0), 0u) << optimal.out;
  const ProgramRun mistyped = vask({"--optimla", "-B2716A35984DEFC"});
  EXPECT_EQ(mistyped.status, 2);
  EXPECT_EQ(mistyped.err,
            "vask: unknown option '--optimla'; did you mean '--optimal'?\nTry 'vask --help'.\n");
}

TEST(VaskSolve, RefusesBadUseBeforeAnySearch) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"123456789ABCDEF"}, "exactly 16 characters"},
      {{"123456789ABCDEF-1"}, "exactly 16 characters"},
      {{"123456789abcdef-"}, "only the tiles"},
      {{"123456789ABCDEE-"}, "appears twice"},
      {{"123456789ABCDFE-"}, "other parity"},
      {{"123456789ABCD-EF", "Level2"}, "bad level tag"},
      {{"123456789ABCD-EF", "Level_2", "extra"}, "too many arguments"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = vask(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  const ProgramRun help = vask({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: vask BOARD [Level_N]", 0), 0u) << help.out;
}

TEST(VaskBatch, SolvesEveryRecordOfAGeneratedFileAndLeavesItAlone) {
  const std::string dir = new_temp_dir();
  ASSERT_EQ(run_program(PUZZLES_BIN, {}, "6\nk", RunOptions{dir, 0}).status, 0);
  const std::string file = file_content(dir + "/Puzzles.dat");
  const std::vector<std::string> records = batch_records(file);
  ASSERT_EQ(records.size(), 107u);

  const ProgramRun run = vask({}, file, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(file_content(dir + "/Puzzles.dat"), file);

  // One report per record, in file order, each counting its own solve alone: up to depth 6 the
  // filed boards are exactly six moves away, so every solve connects in six moves.
  size_t at = 0;
  for (const std::string& record : records) {
    const std::string solving = "\nSolving " + record.substr(5) + "\nStep ";
    at = run.out.find(solving, at);
    ASSERT_NE(at, std::string::npos) << record;
    const size_t report_end = run.out.find("\nPuzzles generated:", at);
    const std::string report = run.out.substr(at, report_end - at);
    EXPECT_NE(report.find(": connected in 6 moves\n"), std::string::npos) << report;
    ++at;
  }
  // Figures of one record do not depend on the records before it.
  const ProgramRun last = vask({records.back().substr(5, 16), "Level_6"});
  const std::string last_report = without_clock(last.out);
  const std::string batch = without_clock(run.out);
  EXPECT_EQ(batch.substr(batch.size() - last_report.size()), last_report);
}

TEST(VaskBatch, BadLinesAreNamedAndTheRestSolved) {
  const std::string input =
      "\r\nvask 123456789ABCD-EF Level_2\r\n"  // lines 1 and 2
      "vask 123456789ABCDFE- Level_2\n"
      "\n"
      "solve 123456789ABCD-EF Level_2\n"
      "vask 123456789ABCD-EF Level_two\n"
      "vask " +
      std::string(1 << 20, 'x') +  // one line of 1 MiB + 5 bytes
      "\n"
      " \t \r\n"
      "vask 123456789ABCDEF-123456789ABCDEF-123 Level_1\n"
      "vask 123456789ABCDE-F Level_1";
  const ProgramRun run = vask({}, input);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("\nSolving 123456789ABCD-EF Level_2\nStep 3"), std::string::npos);
  EXPECT_NE(run.out.find("\nSolving 123456789ABCDE-F Level_1\nStep 1"), std::string::npos);
  const char* named[] = {
      "line 3: bad board \"123456789ABCDFE-\": no chain of moves",
      ("line 5: not a record (vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is "
       "Level_N or N): solve 123456789ABCD-EF Level_2\n"),
      "line 6: bad level tag \"Level_two\"",
      "line 7: too long (over 1048576 bytes)\n",
      "line 9: bad board \"123456789ABCDEF-123456789ABCDEF-123\": a board has exactly 16",
  };
  for (const char* message : named) {
    EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("line 8"), std::string::npos) << "blanks only make an empty line";
  EXPECT_EQ(run.out.find("123456789ABCDFE-"), std::string::npos);  // never searched
}

TEST(VaskMemory, StopReportsFilesNothingAndExitsThree) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  const std::string dir = new_temp_dir();
  const ProgramRun run = vask({"1-FEDCBA98765432"}, "", dir, 4 * 1024 * 1024);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out.rfind("\nSolving 1-FEDCBA98765432", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\n*** no heap space ***\n\nClock: "), std::string::npos) << run.out;
  EXPECT_TRUE(testing::internal::RE::PartialMatch(run.out, "\nPuzzles generated: +[0-9]+\n$"))
      << run.out;
  EXPECT_EQ(run.out.find("Filing"), std::string::npos);
  EXPECT_EQ(run_program("/usr/bin/test", {"-e", dir + "/Puzzles.dat"}, "", {}).status, 1)
      << "vask wrote Puzzles.dat";
}

}  // namespace
