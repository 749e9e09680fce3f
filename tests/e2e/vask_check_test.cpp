// vask --check judges someone else's moves: legal, reaching the goal, shortest. Each case is a
// line with its verdict in text and in JSON (read back by python3's json); a batch of them
// comes back in order with its summary, and the exit status says whether every one was right.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/program_run.h"

namespace {

constexpr char kBoard[] = "9523ED74-1B8A6FC";
constexpr char kShortest[] = "URDDLUUURDDDLUUURRRDDD";  // 22 moves, one of the shortest
// The same board in the numeric form (a half turn, tile t renamed 16 - t) and the same moves in
// that form's frame (U and D, L and R swapped).
constexpr char kNumbers[] = "4 1 10 6 8 5 15 0 12 9 3 2 13 14 11 7";
constexpr char kShortestInNumbers[] = "DLUURDDDLUUURDDDLLLUUU";
constexpr char kJsonKeys[] = "board,moves,legal,first_illegal,solves,length,shortest,optimal";

ProgramRun vask(const std::vector<std::string>& args, const std::string& input) {
  return run_program(VASK_BIN, args, input, RunOptions{"", 0});
}

std::string shortest() {
  return kShortest;
}

struct CheckCase {
  const char* name;
  std::string line;
  bool right;        // legal, reaching the goal and shortest
  std::string text;  // the verdict line in text, without its line feed
  std::string json;  // the JSON values as read_json_lines prints them
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

std::string json_values(const std::string& moves, const char* legal, const char* first_illegal,
                        const char* solves, int length, int shortest_length, const char* optimal,
                        const std::string& board = kBoard) {
  std::ostringstream values;
  values << board << " " << (moves.empty() ? "" : moves) << " " << legal << " " << first_illegal
         << " " << solves << " " << length << " " << shortest_length << " " << optimal << "\n";
  return values.str();
}

const std::vector<CheckCase>& cases() {
  static const std::vector<CheckCase> list = [] {
    const std::string s = shortest();
    const std::string b = kBoard;
    const std::string detour = s.substr(0, 1) + "DU" + s.substr(1);  // up, back down, up again
    const std::string cut = s.substr(0, 20);
    const std::string off_board = "L" + s.substr(1);  // the blank starts in the left column
    const std::string off_later = s.substr(0, 8) + "U" + s.substr(9);  // top row after 8 moves
    // Our frame's moves on the numeric form: there the blank starts in the right column.
    const std::string unturned = s;
    return std::vector<CheckCase>{
        {"Shortest", b + " " + s, true, b + ": 22 moves: shortest",
         json_values(s, "True", "None", "True", 22, 22, "True")},
        {"Detour", b + " " + detour, false,
         b + ": 24 moves: solves, 2 moves longer than the shortest (22)",
         json_values(detour, "True", "None", "True", 24, 22, "False")},
        {"Short", b + " " + cut, false,
         b + ": 20 moves: legal, does not reach the goal (shortest 22)",
         json_values(cut, "True", "None", "False", 20, 22, "False")},
        {"IllegalFirst", b + " " + off_board, false,
         b + ": 22 moves: move 1 (L) is not legal (shortest 22)",
         json_values(off_board, "False", "1", "False", 22, 22, "False")},
        {"IllegalLater", b + " " + off_later, false,
         b + ": 22 moves: move 9 (U) is not legal (shortest 22)",
         json_values(off_later, "False", "9", "False", 22, 22, "False")},
        {"RecordWithTag", "vask " + b + " Level_22 " + s, true, b + " Level_22: 22 moves: shortest",
         json_values(s, "True", "None", "True", 22, 22, "True")},
        {"NumbersInTheirFrame", std::string(kNumbers) + " 22 " + kShortestInNumbers, true,
         b + " Level_22: 22 moves: shortest",
         json_values(kShortestInNumbers, "True", "None", "True", 22, 22, "True")},
        {"NumbersWithOurFrame", std::string(kNumbers) + "\t" + unturned, false,
         b + ": 22 moves: move 2 (R) is not legal (shortest 22)",
         json_values(unturned, "False", "2", "False", 22, 22, "False")},
        {"GoalWithoutMoves", "123456789ABCDEF- -", true, "123456789ABCDEF-: 0 moves: shortest",
         json_values("", "True", "None", "True", 0, 0, "True", "123456789ABCDEF-")},
        {"GoalLeftAndBack", "123456789ABCDEF- LR", false,
         "123456789ABCDEF-: 2 moves: solves, 2 moves longer than the shortest (0)",
         json_values("LR", "True", "None", "True", 2, 0, "False", "123456789ABCDEF-")},
    };
  }();
  return list;
}

class VaskCheck : public testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override {
    if (!python_available()) GTEST_SKIP() << "python3 is needed to read the JSON lines";
  }
};

// One line alone: its verdict, the summary, and status 0 only for a right solution.
TEST_P(VaskCheck, JudgesOneLine) {
  const CheckCase& c = GetParam();
  const ProgramRun text = vask({"--check"}, c.line + "\n");
  EXPECT_EQ(text.status, c.right ? 0 : 4) << text.err;
  EXPECT_EQ(text.err, "");
  ASSERT_EQ(text.out.rfind(c.text + "\nSolutions: 1 read, ", 0), 0u) << text.out;

  const ProgramRun json = vask({"--check", "--format", "json"}, c.line + "\n");
  EXPECT_EQ(json.status, text.status);
  EXPECT_EQ(read_json_lines(json.out, kJsonKeys), c.json) << json.out;
  EXPECT_EQ(json.err.rfind("vask: Solutions: 1 read, ", 0), 0u) << json.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, VaskCheck, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return std::string(info.param.name);
                         });

// The four solutions of the issue together: judged in order on every thread count, summed up,
// status 4; the right one alone is status 0 (above).
TEST(VaskCheckBatch, FourSolutionsInOrderAndSummedUp) {
  std::string input, expected;
  for (const char* name : {"Shortest", "Detour", "Short", "IllegalFirst"}) {
    for (const CheckCase& c : cases()) {
      if (c.name != std::string(name)) continue;
      input += c.line + "\n# a comment between the lines\n";
      expected += c.text + "\n";
    }
  }
  for (const char* threads : {"1", "3"}) {
    const ProgramRun run = vask({"--check", "-j", threads}, input);
    EXPECT_EQ(run.status, 4) << threads;
    EXPECT_EQ(run.out,
              expected + "Solutions: 4 read, 1 shortest, 1 longer, 1 not solving, 1 illegal\n")
        << threads;
    const ProgramRun quiet = vask({"--check", "-q", "--format", "json", "-j", threads}, input);
    EXPECT_EQ(quiet.status, 4);
    EXPECT_EQ(quiet.err.find("Solutions:"), std::string::npos) << "-q leaves the summary out";
  }
  // What vask --optimal writes as lines and as numbers checks out as shortest.
  const std::string boards = std::string(kBoard) + "\n1234B-68E57C9DAF 16\n" + kNumbers + "\n";
  for (const char* format : {"lines", "numbers"}) {
    const ProgramRun solved = vask({"--optimal", "-q", "--format", format}, boards);
    ASSERT_EQ(solved.status, 0) << solved.err;
    const ProgramRun checked = vask({"--check"}, solved.out);
    EXPECT_EQ(checked.status, 0) << format << checked.out << checked.err;
    EXPECT_NE(checked.out.find("Solutions: 3 read, 3 shortest,"), std::string::npos) << checked.out;
  }
}

// Lines that cannot be judged are refused with what is wrong, the rest is still judged, and a
// bad line's status 2 comes before a wrong solution's 4.
TEST(VaskCheckBatch, BadLinesAreNamed) {
  const std::string b = kBoard;
  const std::string input = b + "\n" + b + " URDX\n" + b + " " + shortest().substr(0, 2) + "\n" +
                            "URDD\n" + "\xEF\xBB\xBF" + b + " " + kShortest + "\n";
  const ProgramRun run = vask({"--check"}, input);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "vask: line 1: no moves after the board (U D L R, or - for none): " + b +
                "\n"
                "vask: line 2: bad moves \"URDX\" (the blank's moves U D L R, or - for none)\n"
                "vask: line 4: not a --check line (vask BOARD [TAG], BOARD [TAG] or 16 numbers "
                "0-15 [TAG]; TAG is Level_N or N; each followed by the moves, U D L R or - for "
                "none): URDD\n"
                "vask: line 5: starts with a byte-order mark (the bytes EF BB BF), which no "
                "record holds: save the file without it\n");
  EXPECT_EQ(run.out, b + ": 2 moves: legal, does not reach the goal (shortest 22)\n"
                         "Solutions: 1 read, 0 shortest, 0 longer, 1 not solving, 0 illegal\n");
}

// Any argument but one of board shape is a file, even one that could be a mistyped board.
TEST(VaskCheckBatch, ArgumentsAreFiles) {
  const ProgramRun run = vask({"--check", "ABC"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vask: cannot open ABC: No such file or directory\n");
}

TEST(VaskCheckBatch, CommandLineRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case refusals[] = {
      {{"--check", "--optimal"}, "--check does not go with --optimal"},
      {{"--check", "--build-tables"}, "--build-tables does not go with --check"},
      {{"--check", "--format", "lines"}, "--format of --check needs records or json, not 'lines'"},
      {{"--check", kBoard, kShortest},
       "--check reads its lines from files or standard input: echo 'BOARD MOVES' | vask --check"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.reason);
    const ProgramRun run = vask(c.args, std::string(kBoard) + " " + kShortest + "\n");
    EXPECT_EQ(run.status, 2) << c.reason;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vask: " + c.reason + "\nTry 'vask --help'.\n");
  }
}

}  // namespace
