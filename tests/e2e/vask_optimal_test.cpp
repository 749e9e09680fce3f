// vask --optimal run as a user would, the command line read by CLI11, and the soundness of
// vask's input and output: failed writes, unreadable input, NUL bytes in a batch.
#include <gtest/gtest.h>

#include <string>

#include "optimal/moves.h"
#include "support/program_run.h"

namespace {

// Gives vask its arguments and standard input, with status, standard output and standard error
// each returned in its own field. The input is empty unless a test passes some.
ProgramRun vask(const std::vector<std::string>& args, const std::string& input = "") {
  return run_program(VASK_BIN, args, input, RunOptions{"", 0});
}

// vask under a shell that first applies `redirect` (e.g. ">&-") to it.
ProgramRun vask_redirected(const std::string& redirect, const std::vector<std::string>& args) {
  // With sh -c, the first argument after the script becomes $0 and the rest become "$@", so
  // VASK_BIN is what gets executed and each argument stays one word. The redirect is joined in
  // unquoted because the shell has to parse it. Through exec, vask takes the shell's place and the
  // status is its own.
  std::vector<std::string> sh_args{"-c", "exec \"$0\" \"$@\" " + redirect, VASK_BIN};
  sh_args.insert(sh_args.end(), args.begin(), args.end());
  return run_program("/bin/sh", sh_args, "", RunOptions{"", 0});
}

// The moves of an --optimal line "BOARD ...: L moves MOVES ...", checked to lead the board to
// the goal in exactly `length` moves.
void expect_line(const std::string& line, const std::string& board, int length) {
  // The expected length is part of the text searched for, so a line claiming another length fails
  // here. For 22 it is ": 22 moves ".
  const std::string head = ": " + std::to_string(length) + " moves ";
  const size_t at = line.find(head);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_EQ(line.rfind(board, 0), 0u) << line;
  // Has to come before the substr below, which would otherwise do arithmetic on npos.
  ASSERT_NE(at, std::string::npos) << line;
  std::string moves = line.substr(at + head.size());
  // Callers pass either a whole output with its newline or a line already stripped of it. When
  // neither a space nor a newline follows, npos keeps the rest.
  moves = moves.substr(0, moves.find_first_of(" \n"));
  // A board already at the goal has "-" where its moves would be; clearing it lets the size match
  // length 0.
  if (moves == "-") moves.clear();
  EXPECT_EQ(moves.size(), static_cast<size_t>(length)) << line;
  // Replaying proves that the moves solve the board, not that they are the fewest; that rests on
  // the length the caller expects.
  EXPECT_EQ(replay_moves(pack_board(board.c_str()), moves), std::optional<PackedBoard>(kGoalKey))
      << line;
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", while an empty line is
// kept as an empty string.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

TEST(VaskOptimal, OneBoardGivesAShortestSolution) {
  struct Case {
    std::vector<std::string> args;
    std::string board;
    int length;
    std::string tail;
  };
  // Boards whose first cell is the blank begin with "-", so "--" goes before them to end the
  // options. An empty board field marks a case that must be refused.
  const Case cases[] = {
      {{"--optimal", "9523ED74-1B8A6FC"}, "9523ED74-1B8A6FC", 22, ""},
      {{"--optimal", "1234B-68E57C9DAF", "Level_16"}, "1234B-68E57C9DAF Level_16", 16, ""},
      {{"--optimal", "123456789ABCDEF-"}, "123456789ABCDEF-", 0, ""},
      {{"--optimal", "12345678-ABC9DEF", "Level_8"},
       "12345678-ABC9DEF Level_8",
       4,
       " (not at its tag: 4 moves closer)"},
      {{"--optimal", "--", "-123456789ABCDEF"}, "", 0, ""},  // the other parity: refused
      {{"--optimal", "--", "-23156789ABCDEF4"}, "-23156789ABCDEF4", 34, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = vask(c.args);
    if (c.board.empty()) {
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find("other parity"), std::string::npos) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(lines_of(run.out).size(), 1u) << run.out;
    expect_line(run.out, c.board, c.length);
    // The extra 1 is for the final newline, so a case with an empty tail compares that newline
    // alone.
    EXPECT_EQ(run.out.substr(run.out.size() - c.tail.size() - 1), c.tail + "\n") << run.out;
  }
}

TEST(VaskOptimal, BatchPointsOutMislabelledRecordsAndSumsUp) {
  const std::string input =
      "\r\nvask 123456789ABCD-EF Level_2\r\n"
      "vask 12345678-ABC9DEF Level_6\r\n"
      "vask 9523ED74-1B8A6FC Level_28\r\n"
      "vask 123456789ABCDFE- Level_2\r\n"
      "vask 123456789ABC-DEF Level_1\r\n"
      "vask 1234B-68E57C9DAF Level_16";
  // Lines are checked by index, so three threads must give the same input order as one.
  for (const char* threads : {"1", "3"}) {
    const ProgramRun run = vask({"--optimal", "-j", threads}, input);
    EXPECT_EQ(run.status, 2) << threads;
    EXPECT_NE(run.err.find("line 5: bad board"), std::string::npos) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    // Five solved records and the summary; the bad board gets no line on standard output.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    expect_line(lines[0], "123456789ABCD-EF Level_2", 2);
    expect_line(lines[1], "12345678-ABC9DEF Level_6", 4);
    // The note is the tag minus the length found: 6 - 4 is 2 closer, 28 - 22 is 6 closer, and 1 -
    // 3 is 2 farther.
    EXPECT_NE(lines[1].find("(not at its tag: 2 moves closer)"), std::string::npos);
    expect_line(lines[2], "9523ED74-1B8A6FC Level_28", 22);
    EXPECT_NE(lines[2].find("(not at its tag: 6 moves closer)"), std::string::npos);
    expect_line(lines[3], "123456789ABC-DEF Level_1", 3);
    EXPECT_NE(lines[3].find("(not at its tag: 2 moves farther)"), std::string::npos);
    expect_line(lines[4], "1234B-68E57C9DAF Level_16", 16);
    EXPECT_EQ(lines[4].find("not at its tag"), std::string::npos);
    EXPECT_EQ(lines[5], "Records: 5 read, 2 at their tag, 2 closer, 1 farther");
  }
}

TEST(VaskOptions, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    const char* out_start;
  };
  const Case cases[] = {
      {{"--help"}, "usage: vask BOARD [Level_N]"},
      {{"-h"}, "usage: vask BOARD [Level_N]"},
      {{"--version"}, "vask (puzzles toolkit) "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = vask(c.args);
    EXPECT_EQ(run.status, 0) << c.args[0];
    EXPECT_EQ(run.out.rfind(c.out_start, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// A bad command line is one line naming what is wrong and one pointing at --help, status 2,
// before any input is read.
TEST(VaskOptions, BadUseIsOneLineAndAPointerToHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // Messages use the long name even when -j was typed, and an option written with "=value" is
  // named without its value.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x", "123456789ABCDEF-"}, "unknown option '-x'"},
      {{"--optimal", "-j", "0", "123456789ABCDEF-"}, "--threads needs a count 1-1024, not '0'"},
      {{"--optimal", "-j"}, "option '--threads' needs a value"},
      {{"-j", "2", "123456789ABCDEF-"}, "--threads needs --optimal, --check or --bench"},
      {{"--format", "json"}, "--format needs --optimal, --check or --bench"},
      {{"--optimal", "--format", "xml"},
       "--format needs records, lines, json or numbers, not 'xml'"},
      {{"--optimal", "123456789ABCD-EF", "Level_2", "extra"}, "too many arguments after the board"},
      {{"--optimla"}, "unknown option '--optimla'; did you mean '--optimal'?"},
      {{"--optimal", "--fromat=json"}, "unknown option '--fromat'; did you mean '--format'?"},
      {{"--quite"}, "unknown option '--quite'; did you mean '--quiet'?"},
      {{"--threads=4", "--optimal", "--threads=5"}, "option '--threads' given twice"},
  };
  for (const Case& c : cases) {
    // A good record waits on standard input, so a run that got past its arguments would have
    // something to print.
    const ProgramRun run = vask(c.args, "vask 123456789ABCD-EF Level_2\n");
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.err, "vask: " + c.reason + "\nTry 'vask --help'.\n") << c.args[0];
  }
}

TEST(VaskOutput, FailedWritesAreReportedWithStatusOne) {
  const std::vector<std::string> uses[] = {
      {"--help"},
      {"123456789ABCD-EF", "Level_2"},
      {"--optimal", "9523ED74-1B8A6FC"},
      {"--optimal", "-j", "2"},  // a batch of no records: the summary alone
  };
  // Each failure names the system's reason.
  const std::pair<const char*, const char*> redirects[] = {
      {">/dev/full", "vask: cannot write standard output: No space left on device\n"},
      {">&-", "vask: cannot write standard output: Bad file descriptor\n"}};
  // /dev/full opens normally but fails every write for lack of space, while ">&-" starts vask with
  // descriptor 1 closed.
  for (const auto& [redirect, message] : redirects) {
    for (const std::vector<std::string>& args : uses) {
      const ProgramRun run = vask_redirected(redirect, args);
      EXPECT_EQ(run.status, 1) << redirect << " " << args[0];
      EXPECT_EQ(run.err, message) << redirect << " " << args[0];
    }
  }
}

TEST(VaskInput, UnreadableInputIsReportedWithStatusOne) {
  // "</" opens a directory, which can be opened but not read as a file; "<&-" leaves no standard
  // input at all.
  for (const char* redirect : {"</", "<&-"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--optimal"}}) {
      const ProgramRun run = vask_redirected(redirect, args);
      EXPECT_EQ(run.status, 1) << redirect;
      EXPECT_NE(run.err.find("vask: cannot read standard input"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "") << redirect;  // no summary of records that could not be read
    }
  }
}

TEST(VaskInput, NulBytesSpoilOnlyTheirOwnLine) {
  std::string input = "vask 123456789ABCD-EF Level_2\n";
  // The explicit count is needed because building a string from a plain literal stops at the first
  // NUL. The 31 bytes include that NUL and the newline.
  input += std::string("vask 12345678\0-ABC9DEF Level_4\n", 31);
  input += "vask 123456789ABCDE-F Level_1\n";
  input += std::string("\0\n", 2);
  input += "vask 123456789ABC-DEF Level_3\n";
  for (const char* mode : {"", "--optimal"}) {
    // An empty mode must become no argument at all, since passing "" would hand vask an empty one.
    const ProgramRun run =
        vask(*mode ? std::vector<std::string>{mode} : std::vector<std::string>{}, input);
    EXPECT_EQ(run.status, 2) << mode;
    EXPECT_NE(run.err.find("line 2: holds a NUL byte"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 4: holds a NUL byte"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("line 3"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("line 5"), std::string::npos) << run.err;
    for (const char* board :
         {"123456789ABCD-EF Level_2", "123456789ABCDE-F Level_1", "123456789ABC-DEF Level_3"}) {
      EXPECT_NE(run.out.find(board), std::string::npos) << mode << " " << board;
    }
  }
}

}  // namespace
