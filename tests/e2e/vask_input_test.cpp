// What vask reads: the forms of a batch line, files named on the command line, and the messages
// that name the file and the line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

ProgramRun vask(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& dir = "") {
  return run_program(VASK_BIN, args, input, RunOptions{dir, 0});
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

struct LineForm {
  const char* name;
  std::string line;
  const char* board;  // the board vask must find in the line
  const char* tag;    // " Level_N" as the reports show it, "" for none
};

void PrintTo(const LineForm& c, std::ostream* os) {
  *os << c.name;
}

class VaskLineForms : public testing::TestWithParam<LineForm> {};

// Each form gives its board, and its tag when it has one, to both modes.
TEST_P(VaskLineForms, ReadInBothModes) {
  const LineForm& c = GetParam();
  const std::string input = "# a comment, skipped: 123456789ABCDEF-\n" + c.line;
  const ProgramRun optimal = vask({"--optimal"}, input);
  EXPECT_EQ(optimal.status, 0) << optimal.err;
  EXPECT_EQ(optimal.err, "");
  EXPECT_EQ(optimal.out.rfind(std::string(c.board) + c.tag + ": ", 0), 0u) << optimal.out;
  // A board without a tag is counted apart, and only then is the count in the summary.
  const std::string summary = optimal.out.substr(optimal.out.find('\n') + 1);
  EXPECT_EQ(summary.rfind("Records: 1 read, ", 0), 0u) << optimal.out;
  const std::string tail =
      *c.tag ? " farther\n" : " 0 at their tag, 0 closer, 0 farther, 1 untagged\n";
  ASSERT_GE(summary.size(), tail.size()) << optimal.out;
  EXPECT_EQ(summary.substr(summary.size() - tail.size()), tail) << optimal.out;
  const ProgramRun solver = vask({}, input);
  EXPECT_EQ(solver.status, 0) << solver.err;
  EXPECT_EQ(solver.out.rfind("\nSolving " + std::string(c.board) + c.tag + "\nStep ", 0), 0u)
      << solver.out;
  EXPECT_EQ(solver.out.find("\nSolving ", 1), std::string::npos) << "one record only";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, VaskLineForms,
    testing::Values(
        LineForm{"Record", "\r\nvask 123456789ABCD-EF Level_2", "123456789ABCD-EF", " Level_2"},
        LineForm{"RecordWithoutTag", "vask 123456789ABCD-EF\n", "123456789ABCD-EF", ""},
        LineForm{"BareBoard", "123456789ABCD-EF\n", "123456789ABCD-EF", ""},
        LineForm{"BareBoardCrLfNoFinalEnd", "123456789ABCD-EF\r", "123456789ABCD-EF", ""},
        LineForm{"BareBoardAndNumber", " 123456789ABCD-EF\t2\r\n", "123456789ABCD-EF", " Level_2"},
        LineForm{"BareBoardAndLevelTag", "123456789ABCD-EF Level_4\n", "123456789ABCD-EF",
                 " Level_4"},
        LineForm{"BlankFirst", "-B2716A35984DEFC 20\n", "-B2716A35984DEFC", " Level_20"},
        LineForm{"Numbers", "1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15\n", "123456789ABCD-EF", ""},
        LineForm{"NumbersAndDistance", "1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15 2\n",
                 "123456789ABCD-EF", " Level_2"}),
    [](const testing::TestParamInfo<LineForm>& info) { return std::string(info.param.name); });

// Lines of no form are named with their input and number; the rest is solved.
TEST(VaskInput, BadLinesOfANamedFileNameTheFile) {
  const std::string dir = new_temp_dir();
  write_file(dir + "/a.txt",
             "123456789ABCD-EF\n"
             "vask 123456789ABCD-EF Level_2 extra\n"
             "12 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
             "123456789ABCD-EF two\n"
             "vask 123456789ABCD-EF two\n");
  const ProgramRun run = vask({"--optimal", "a.txt"}, "", dir);
  EXPECT_EQ(run.status, 2);
  const std::string forms =
      "not a record (vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is Level_N or "
      "N): ";
  EXPECT_EQ(run.err, "vask: a.txt: line 2: " + forms +
                         "vask 123456789ABCD-EF Level_2 extra\n"
                         "vask: a.txt: line 3: bad board \"12 2 0 3 4 5 6 7 8 9 10 11 12 13 14 "
                         "15\": the number 12 appears twice\n"
                         "vask: a.txt: line 4: " +
                         forms +
                         "123456789ABCD-EF two\n"
                         "vask: a.txt: line 5: bad level tag \"two\" (Level_N or N expected)\n");
  EXPECT_NE(run.out.find("Records: 1 read"), std::string::npos) << run.out;
}

// Each refusal quotes what was written, never a board converted from it, and a line of no form
// gets every form; both modes give the same words.
struct LineMessage {
  const char* name;
  std::string line;
  std::string message;  // after "vask: line 1: "
};

void PrintTo(const LineMessage& c, std::ostream* os) {
  *os << c.name;
}

class VaskLineMessages : public testing::TestWithParam<LineMessage> {};

TEST_P(VaskLineMessages, QuoteTheLineAsWritten) {
  const LineMessage& c = GetParam();
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--optimal"}}) {
    const ProgramRun run = vask(args, c.line + "\n123456789ABCD-EF\n");
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, "vask: line 1: " + c.message + "\n") << c.name;
    EXPECT_NE(run.out.find("123456789ABCD-EF"), std::string::npos) << "the next line is solved";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VaskLineMessages,
    testing::Values(
        LineMessage{"ByteOrderMark",
                    "\xEF\xBB\xBF"
                    "123456789ABCD-EF 2",
                    "starts with a byte-order mark (the bytes EF BB BF), which no record holds: "
                    "save the file without it"},
        LineMessage{"NumberTwice", " 1  2 0 3 4 5 6 7 8 9 10 11 12 13 14 14\t2",
                    "bad board \"1  2 0 3 4 5 6 7 8 9 10 11 12 13 14 14\": the number 14 appears "
                    "twice"},
        LineMessage{"NumbersOfTheOtherParity", "2 1 0 3 4 5 6 7 8 9 10 11 12 13 14 15",
                    "bad board \"2 1 0 3 4 5 6 7 8 9 10 11 12 13 14 15\": no chain of moves "
                    "connects it with the goal 0 1 2 ... 15 (the other parity); --numbers "
                    "blank-last reads it, with the goal 1 2 ... 15 0"},
        LineMessage{"LongLineQuotedByItsStart",
                    "vask 123456789ABCD-EF Level_2 " + std::string(300, 'x'),
                    "not a record (vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is "
                    "Level_N or N): vask 123456789ABCD-EF Level_2 "
                    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (330 bytes)"},
        LineMessage{"BoardAsWritten", "vask 123456789ABCD-E1 Level_3",
                    "bad board \"123456789ABCD-E1\": a tile or the blank appears twice"},
        LineMessage{"NoForm", "1 2 3",
                    "not a record (vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is "
                    "Level_N or N): 1 2 3"},
        LineMessage{"SeventeenNumbers", "1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15 16 2",
                    "not a record (vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is "
                    "Level_N or N): 1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15 16 2"},
        LineMessage{"BadTag", "vask 123456789ABCD-EF L2",
                    "bad level tag \"L2\" (Level_N or N expected)"}),
    [](const testing::TestParamInfo<LineMessage>& info) { return std::string(info.param.name); });

// Files are read in the order given, "-" being standard input; one that cannot be read is
// named with the reason, the others are still solved and --optimal counts their records, and
// the status says an input failed.
TEST(VaskInput, FilesInTheirOrderAndStandardInputAsDash) {
  const std::string dir = new_temp_dir();
  write_file(dir + "/one.txt", "123456789ABCD-EF\n");
  write_file(dir + "/two.txt", "vask 123456789ABC-DEF Level_3\r\n");
  const ProgramRun run = vask({"--optimal", "two.txt", "-", "one.txt"}, "123456789ABCDE-F\n", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string expected_start =
      "123456789ABC-DEF Level_3: 3 moves RRR\n123456789ABCDE-F: 1 move";
  EXPECT_EQ(run.out.rfind(expected_start, 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\n123456789ABCD-EF: 2 moves RR\nRecords: 3 read"), std::string::npos)
      << run.out;

  for (const char* mode : {"", "--optimal"}) {
    std::vector<std::string> args{"one.txt", "missing.txt", ".", "two.txt"};
    if (*mode) args.insert(args.begin(), mode);
    const ProgramRun failed = vask(args, "", dir);
    EXPECT_EQ(failed.status, 1) << mode;
    EXPECT_EQ(failed.err,
              "vask: cannot open missing.txt: No such file or directory\n"
              "vask: cannot open .: Is a directory\n")
        << mode;
    EXPECT_NE(failed.out.find("123456789ABCD-EF"), std::string::npos) << mode;
    EXPECT_NE(failed.out.find("123456789ABC-DEF"), std::string::npos) << mode;
    if (*mode) {
      EXPECT_EQ(lines_of(failed.out).back(),
                "Records: 2 read, 1 at their tag, 0 closer, 0 farther, 1 untagged");
    }
  }
}

// An argument of board shape is a board even where a file of that name exists; a mistyped board
// names no file and is judged as a board; any other argument is a file.
TEST(VaskInput, ArgumentsAreBoardsOrFiles) {
  const std::string dir = new_temp_dir();
  write_file(dir + "/123456789ABCD-EF", "123456789ABC-DEF\n");
  const ProgramRun board = vask({"--optimal", "123456789ABCD-EF"}, "", dir);
  EXPECT_EQ(board.out, "123456789ABCD-EF: 2 moves RR\n");
  const ProgramRun mistyped = vask({"123456789ABCDEF"}, "", dir);
  EXPECT_EQ(mistyped.status, 2);
  EXPECT_EQ(mistyped.err,
            "vask: bad board \"123456789ABCDEF\": a board has exactly 16 characters\n");
  // A board's length or a level tag after it makes a board of what names no file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"1234B-68E57C9DAX"}, {"12x", "Level_3"}}) {
    const ProgramRun typo = vask(args, "", dir);
    EXPECT_EQ(typo.status, 2) << args[0];
    EXPECT_EQ(typo.err.rfind("vask: bad board \"" + args[0] + "\": ", 0), 0u) << typo.err;
  }
  const ProgramRun file = vask({"notes.txt"}, "", dir);
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "vask: cannot open notes.txt: No such file or directory\n");
}

// Sixteen numbers as arguments are one board, read in the frame of --numbers, in every
// single-board mode; the numbers of the other parity are refused naming the goal and the option
// that reads them.
TEST(VaskInput, SixteenNumbersAsArguments) {
  // 123456789ABCD-EF in both frames: blank-first turns it half round and renames tile t 16 - t.
  const std::vector<std::string> first = {"1", "2", "0",  "3",  "4",  "5",  "6",  "7",
                                          "8", "9", "10", "11", "12", "13", "14", "15"};
  const std::vector<std::string> last = {"1", "2",  "3",  "4",  "5",  "6", "7",  "8",
                                         "9", "10", "11", "12", "13", "0", "14", "15"};
  struct Case {
    std::vector<std::string> options;
    const std::vector<std::string>* numbers;
  };
  const Case cases[] = {
      {{}, &first}, {{"--numbers", "blank-first"}, &first}, {{"--numbers", "blank-last"}, &last}};
  for (const Case& c : cases) {
    std::vector<std::string> optimal = {"--optimal"};
    optimal.insert(optimal.end(), c.options.begin(), c.options.end());
    optimal.insert(optimal.end(), c.numbers->begin(), c.numbers->end());
    optimal.push_back("Level_2");
    const ProgramRun solved = vask(optimal);
    EXPECT_EQ(solved.status, 0) << solved.err;
    EXPECT_EQ(solved.out, "123456789ABCD-EF Level_2: 2 moves RR\n");
    std::vector<std::string> plain = c.options;
    plain.insert(plain.end(), c.numbers->begin(), c.numbers->end());
    const ProgramRun bidirectional = vask(plain);
    EXPECT_EQ(bidirectional.status, 0) << bidirectional.err;
    EXPECT_EQ(bidirectional.out.rfind("\nSolving 123456789ABCD-EF\nStep ", 0), 0u)
        << bidirectional.out;
  }
  std::vector<std::string> unread = {"--optimal"};
  unread.insert(unread.end(), last.begin(), last.end());
  const ProgramRun refused = vask(unread);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "vask: bad board \"1 2 3 4 5 6 7 8 9 10 11 12 13 0 14 15\": no chain of moves "
            "connects it with the goal 0 1 2 ... 15 (the other parity); --numbers blank-last "
            "reads it, with the goal 1 2 ... 15 0\n");
  unread.push_back("2");
  unread.push_back("3");
  EXPECT_EQ(vask(unread).err, "vask: too many arguments after the board\nTry 'vask --help'.\n");
}

// --numbers reads the numeric lines of a batch in its frame, in every batch mode, and writes
// them so in --optimal --format numbers.
TEST(VaskInput, BatchNumbersInEitherFrame) {
  const std::string blank_last = "1 2 3 4 5 6 7 8 9 10 11 12 13 0 14 15 2\n";
  const ProgramRun optimal = vask({"--optimal", "--numbers", "blank-last"}, blank_last);
  EXPECT_EQ(optimal.status, 0) << optimal.err;
  EXPECT_EQ(optimal.out.rfind("123456789ABCD-EF Level_2: 2 moves RR\n", 0), 0u) << optimal.out;
  const ProgramRun plain = vask({"--numbers", "blank-last"}, blank_last);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.rfind("\nSolving 123456789ABCD-EF Level_2\nStep ", 0), 0u) << plain.out;
  const ProgramRun numbers =
      vask({"--optimal", "-q", "--format", "numbers", "--numbers", "blank-last"}, blank_last);
  EXPECT_EQ(numbers.out, "1 2 3 4 5 6 7 8 9 10 11 12 13 0 14 15 2 RR\n");
  const ProgramRun refused = vask({}, blank_last);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--numbers blank-last reads it"), std::string::npos) << refused.err;
}

// --moves tile writes the letters of the tile that slides, the blank's opposite, in every
// format; --numbers blank-first turns them with the board.
TEST(VaskInput, OptimalWritesTheMovesOfTheConventionAsked) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--optimal", "--moves", "tile", "123456789ABC-DEF"}, "123456789ABC-DEF: 3 moves LLL\n"},
      {{"--optimal", "--moves", "blank", "123456789ABC-DEF"}, "123456789ABC-DEF: 3 moves RRR\n"},
      {{"--optimal", "--moves", "tile", "--format", "lines", "123456789ABC-DEF"},
       "123456789ABC-DEF 3 LLL\n"},
      {{"--optimal", "--moves", "tile", "--format", "numbers", "123456789ABC-DEF"},
       "1 2 3 0 4 5 6 7 8 9 10 11 12 13 14 15 3 RRR\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = vask(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
