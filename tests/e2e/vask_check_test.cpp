// vask --check judges someone else's moves: legal, reaching the goal, shortest, at the line's
// tag. Each case is a line with its verdict in text and in JSON (read back by python3's json); a
// batch of them comes back in order, every line with its number, and the exit status says
// whether every one was right.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/program_run.h"

namespace {

constexpr char kBoard[] = "9523ED74-1B8A6FC";
constexpr char kShortest[] = "URDDLUUURDDDLUUURRRDDD";  // 22 moves, one of the shortest
// The same solution named by the tile that slides: each letter the blank's opposite.
constexpr char kShortestByTile[] = "DLUURDDDLUUURDDDLLLUUU";
// The same board in the numeric form (a half turn, tile t renamed 16 - t) and the same moves in
// that form's frame (U and D, L and R swapped).
constexpr char kNumbers[] = "4 1 10 6 8 5 15 0 12 9 3 2 13 14 11 7";
constexpr char kShortestInNumbers[] = "DLUURDDDLUUURDDDLLLUUU";
// The same board read row by row as it stands, the goal 1 2 ... 15 0: its moves are ours.
constexpr char kBlankLast[] = "9 5 2 3 14 13 7 4 0 1 11 8 10 6 15 12";
constexpr char kJsonKeys[] =
    "board,moves,legal,first_illegal,solves,length,shortest,optimal,line,input,tag,verdict,reason";
constexpr char kJsonShown[] =
    "board,moves,legal,first_illegal,solves,length,shortest,optimal,input,tag,verdict";

ProgramRun vask(const std::vector<std::string>& args, const std::string& input,
                const std::string& dir = "") {
  return run_program(VASK_BIN, args, input, RunOptions{dir, 0});
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string shortest() {
  return kShortest;
}

struct CheckCase {
  const char* name;
  std::string line;
  int status;           // 0 right, 4 wrong
  std::string text;     // the verdict line after "line 1: ", without its line feed
  std::string json;     // the JSON values of kJsonShown as read_json_lines prints them
  bool hinted = false;  // a line on stderr names the reading that makes the solution right
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

struct Json {
  std::string moves;
  const char* legal = "True";
  const char* first_illegal = "None";
  const char* solves = "True";
  std::string length = "22";
  std::string shortest = "22";
  const char* optimal = "True";
  std::string input = kBoard;
  std::string tag = "None";
  const char* verdict = "shortest";
  std::string board = kBoard;
};

std::string values(const Json& j) {
  std::ostringstream out;
  out << j.board << " " << j.moves << " " << j.legal << " " << j.first_illegal << " " << j.solves
      << " " << j.length << " " << j.shortest << " " << j.optimal << " " << j.input << " " << j.tag
      << " " << j.verdict << "\n";
  return out.str();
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
    std::string spaced;  // lower case, blanks and commas between the moves
    for (size_t k = 0; k < s.size(); ++k)
      spaced += std::string(k == 0 ? "" : k % 2 ? " " : ", ") + char(s[k] - 'A' + 'a');
    return std::vector<CheckCase>{
        {"Shortest", b + " " + s, 0, b + ": 22 moves: shortest", values({s})},
        {"Detour", b + " " + detour, 4,
         b + ": 24 moves: solves, 2 moves longer than the shortest (22)",
         values({.moves = detour, .length = "24", .optimal = "False", .verdict = "longer"})},
        {"Short", b + " " + cut, 4, b + ": 20 moves: legal, does not reach the goal (shortest 22)",
         values({.moves = cut,
                 .solves = "False",
                 .length = "20",
                 .optimal = "False",
                 .verdict = "not solving"})},
        {"IllegalFirst", b + " " + off_board, 4,
         b + ": 22 moves: move 1 (L) is not legal (shortest 22)",
         values({.moves = off_board,
                 .legal = "False",
                 .first_illegal = "1",
                 .solves = "False",
                 .optimal = "False",
                 .verdict = "illegal"})},
        {"IllegalLater", b + " " + off_later, 4,
         b + ": 22 moves: move 9 (U) is not legal (shortest 22)",
         values({.moves = off_later,
                 .legal = "False",
                 .first_illegal = "9",
                 .solves = "False",
                 .optimal = "False",
                 .verdict = "illegal"})},
        {"LowerCaseWithBlanksAndCommas", b + " " + spaced, 0, b + ": 22 moves: shortest",
         values({spaced})},
        {"IllegalLetterAsWritten", b + " l" + s.substr(1), 4,
         b + ": 22 moves: move 1 (l) is not legal (shortest 22)",
         values({.moves = "l" + s.substr(1),
                 .legal = "False",
                 .first_illegal = "1",
                 .solves = "False",
                 .optimal = "False",
                 .verdict = "illegal"})},
        {"RecordWithTag", "vask " + b + " Level_22 " + s, 0, b + " Level_22: 22 moves: shortest",
         values({.moves = s, .tag = "22"})},
        {"WrongTag", b + " Level_30 " + s, 4,
         b + " Level_30: 22 moves: not at its tag (shortest 22)",
         values({.moves = s, .tag = "30", .verdict = "not at its tag"})},
        {"NumbersInTheirFrame", std::string(kNumbers) + " 22 " + kShortestInNumbers, 0,
         b + " Level_22: 22 moves: shortest",
         values({.moves = kShortestInNumbers, .input = kNumbers, .tag = "22"})},
        {"NumbersWithOurFrame", std::string(kNumbers) + "\t" + unturned, 4,
         b + ": 22 moves: move 2 (R) is not legal (shortest 22)",
         values({.moves = unturned,
                 .legal = "False",
                 .first_illegal = "2",
                 .solves = "False",
                 .optimal = "False",
                 .input = kNumbers,
                 .verdict = "illegal"}),
         true},
        {"UnreadableMoves", b + " URDX", 4,
         b + ": unreadable moves: 'X' at character 4 is not a move (U, D, L or R in either case, "
             "separated by nothing, blanks or commas; - alone for none) (shortest 22)",
         values({.moves = "URDX",
                 .legal = "None",
                 .solves = "None",
                 .length = "None",
                 .optimal = "False",
                 .verdict = "unreadable"})},
        {"NothingAfterTheBoard", b, 4,
         b + ": 0 moves: legal, does not reach the goal (shortest 22)",
         values({.moves = "",
                 .solves = "False",
                 .length = "0",
                 .optimal = "False",
                 .verdict = "not solving"})},
        {"GoalWithoutMoves", "123456789ABCDEF- -", 0, "123456789ABCDEF-: 0 moves: shortest",
         values({.moves = "-",
                 .length = "0",
                 .shortest = "0",
                 .input = "123456789ABCDEF-",
                 .board = "123456789ABCDEF-"})},
        {"GoalLeftAndBack", "123456789ABCDEF- LR", 4,
         "123456789ABCDEF-: 2 moves: solves, 2 moves longer than the shortest (0)",
         values({.moves = "LR",
                 .length = "2",
                 .shortest = "0",
                 .optimal = "False",
                 .input = "123456789ABCDEF-",
                 .verdict = "longer",
                 .board = "123456789ABCDEF-"})},
        {"OptimalLine", b + ": 22 moves " + s, 0, b + ": 22 moves: shortest", values({s})},
        {"OptimalLineOffItsTag",
         "12345678-ABC9DEF Level_6: 4 moves DRRR (not at its tag: 2 moves "
         "closer)",
         4, "12345678-ABC9DEF Level_6: 4 moves: not at its tag (shortest 4)",
         values({.moves = "DRRR",
                 .length = "4",
                 .shortest = "4",
                 .input = "12345678-ABC9DEF",
                 .tag = "6",
                 .verdict = "not at its tag",
                 .board = "12345678-ABC9DEF"})},
        {"OptimalJsonLine",
         "{\"board\":\"" + b + "\",\"tag\":22,\"length\":22,\"moves\":\"" + s +
             "\",\"nodes\":23,\"time\":0.000070,\"manhattan\":22,\"bound\":22}",
         0, b + " Level_22: 22 moves: shortest", values({.moves = s, .tag = "22"})},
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

// One line alone: its verdict with its line number, the summary, and status 0 only for a right
// solution.
TEST_P(VaskCheck, JudgesOneLine) {
  const CheckCase& c = GetParam();
  const ProgramRun text = vask({"--check"}, c.line + "\n");
  EXPECT_EQ(text.status, c.status) << text.err;
  EXPECT_EQ(text.err.rfind("vask: 1 wrong solution is shortest read as", 0) == 0, c.hinted)
      << text.err;
  if (!c.hinted) {
    EXPECT_EQ(text.err, "");
  }
  ASSERT_EQ(text.out.rfind("line 1: " + c.text + "\nSolutions: 1 read, ", 0), 0u) << text.out;

  const ProgramRun json = vask({"--check", "--format", "json"}, c.line + "\n");
  EXPECT_EQ(json.status, text.status);
  EXPECT_EQ(read_json_lines(json.out, kJsonKeys, kJsonShown), c.json) << json.out;
  EXPECT_EQ(read_json_lines(json.out, kJsonKeys, "line"), "1\n");
  EXPECT_EQ(json.err.rfind("vask: Solutions: 1 read, ", 0), 0u) << json.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, VaskCheck, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return std::string(info.param.name);
                         });

const CheckCase& named_case(const char* name) {
  for (const CheckCase& c : cases())
    if (c.name == std::string(name)) return c;
  ADD_FAILURE() << "no case " << name;
  return cases().front();
}

// The four solutions of the issue together: judged in order on every thread count, each with
// the number of its line, summed up, status 4; the right one alone is status 0 (above).
TEST(VaskCheckBatch, FourSolutionsInOrderAndSummedUp) {
  std::string input, expected;
  int line = 1;
  for (const char* name : {"Shortest", "Detour", "Short", "IllegalFirst"}) {
    input += named_case(name).line + "\n# a comment between the lines\n";
    expected += "line " + std::to_string(line) + ": " + named_case(name).text + "\n";
    line += 2;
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
}

// A line whose board cannot be read gets its verdict in its place, with its number, and is
// counted; a wrong solution's status 4 comes before an unreadable line's 2.
TEST(VaskCheckBatch, UnreadableLinesAreJudgedInOrder) {
  const std::string b = kBoard;
  const std::string input = "x\n" + b + " " + shortest().substr(0, 2) + "\n" + "URDD\n" +
                            "\xEF\xBB\xBF" + b + " " + kShortest + "\n" + "123456789ABCDEF " +
                            kShortest + "\n" + b + " Level_x " + kShortest + "\n" + b + " " +
                            kShortest + "\n";
  const std::string forms =
      "not a --check line (vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is "
      "Level_N or N; each followed by its moves, U D L R in either case, - or nothing for none; "
      "or a line of vask --optimal): ";
  const std::string verdicts =
      "line 1: unreadable: " + forms + "x\n" + "line 2: " + b +
      ": 2 moves: legal, does not reach the goal (shortest 22)\n" + "line 3: unreadable: " + forms +
      "URDD\n" +
      "line 4: unreadable: starts with a byte-order mark (the bytes EF BB BF), which no record "
      "holds: save the file without it\n"
      "line 5: unreadable: bad board \"123456789ABCDEF\": a board has exactly 16 characters\n"
      "line 6: unreadable: bad level tag \"Level_x\" (Level_N or N expected)\n"
      "line 7: " +
      b + ": 22 moves: shortest\n";
  const ProgramRun run = vask({"--check"}, input);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, verdicts +
                         "Solutions: 7 read, 1 shortest, 0 longer, 1 not solving, 0 illegal, 5 "
                         "unreadable\n");
  // Without the wrong solution, the unreadable lines give status 2.
  const std::string rest = input.substr(input.find("URDD"));
  const ProgramRun unreadable = vask({"--check"}, rest);
  EXPECT_EQ(unreadable.status, 2) << unreadable.out;
  if (!python_available()) GTEST_SKIP() << "python3 is needed to read the JSON lines";
  const ProgramRun json = vask({"--check", "--format", "json"}, input);
  EXPECT_EQ(json.status, 4);
  EXPECT_EQ(read_json_lines(json.out, kJsonKeys, "line,board,input,verdict"),
            "1 None None unreadable\n2 " + b + " " + b + " not solving\n" +
                "3 None None unreadable\n4 None None unreadable\n" +
                "5 None 123456789ABCDEF unreadable\n6 None " + b + " unreadable\n7 " + b + " " + b +
                " shortest\n");
  EXPECT_EQ(read_json_lines(json.out, kJsonKeys, "reason").substr(0, 5), "not a");
}

// What the JSON echoes of its input (the moves as written, the quoted line of a refusal, a
// file's name) is JSON whatever bytes it held: each byte outside UTF-8 comes back as U+FFFD.
TEST(VaskCheckBatch, BytesOutsideUtf8StillMakeJson) {
  if (!python_available()) GTEST_SKIP() << "python3 is needed to read the JSON lines";
  const std::string dir = new_temp_dir();
  const std::string name = "f\xFF.txt";
  write_file(dir + "/" + name, std::string(kBoard) + " URD\xFF" + "D\nx\xFE\xC3\n");
  const ProgramRun json = vask({"--check", "--format", "json", name, "-"}, "", dir);
  EXPECT_EQ(json.status, 4) << json.err;
  const std::string keys =
      "board,moves,legal,first_illegal,solves,length,shortest,optimal,line,file,input,tag,verdict,"
      "reason";
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(
      read_json_lines(json.out, keys, "file,line,moves,verdict"),
      "f" + fffd + ".txt 1 URD" + fffd + "D unreadable\nf" + fffd + ".txt 2 None unreadable\n");
  const std::string reasons = read_json_lines(json.out, keys, "reason");
  EXPECT_NE(reasons.find("byte FF at character 4 is not a move"), std::string::npos) << reasons;
  EXPECT_NE(reasons.find(": x" + fffd + fffd + "\n"), std::string::npos) << reasons;
}

// The summary lines vask writes, comments and blank lines are no lines to judge.
TEST(VaskCheckBatch, SummariesAndCommentsAreSkipped) {
  const std::string input = std::string("Records: 1 read, 1 at their tag, 0 closer, 0 farther\n") +
                            "Solutions: 1 read, 1 shortest, 0 longer, 0 not solving, 0 illegal\n" +
                            "\n  # " + kBoard + "\n" + kBoard + " " + kShortest + "\n";
  const ProgramRun run = vask({"--check"}, input);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "line 5: " + std::string(kBoard) +
                         ": 22 moves: shortest\nSolutions: 1 read, 1 shortest, 0 longer, 0 not "
                         "solving, 0 illegal\n");
}

// With several inputs each verdict names its file too; an input that cannot be read leaves the
// summary of the others, with status 1.
TEST(VaskCheckBatch, SeveralFilesNameTheirFile) {
  const std::string dir = new_temp_dir();
  write_file(dir + "/a.txt", std::string("# first\n") + kBoard + " " + kShortest + "\n");
  write_file(dir + "/b.txt", std::string(kBoard) + " -\n");
  const ProgramRun run = vask({"--check", "a.txt", "missing.txt", "b.txt"}, "", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vask: cannot open missing.txt: No such file or directory\n");
  EXPECT_EQ(run.out, "a.txt: line 2: " + std::string(kBoard) + ": 22 moves: shortest\n" +
                         "b.txt: line 1: " + kBoard +
                         ": 0 moves: legal, does not reach the goal (shortest 22)\n"
                         "Solutions: 2 read, 1 shortest, 0 longer, 1 not solving, 0 illegal\n");
  if (!python_available()) GTEST_SKIP() << "python3 is needed to read the JSON lines";
  const ProgramRun json = vask({"--check", "--format", "json", "a.txt", "-"},
                               std::string(kNumbers) + " " + kShortestInNumbers + "\n", dir);
  EXPECT_EQ(json.status, 0) << json.err;
  const std::string keys =
      "board,moves,legal,first_illegal,solves,length,shortest,optimal,line,file,input,tag,verdict,"
      "reason";
  EXPECT_EQ(read_json_lines(json.out, keys, "file,line,input,moves"),
            "a.txt 2 " + std::string(kBoard) + " " + kShortest + "\n- 1 " + kNumbers + " " +
                kShortestInNumbers + "\n");
  EXPECT_EQ(json.err, "vask: Solutions: 2 read, 2 shortest, 0 longer, 0 not solving, 0 illegal\n");
}

// A solution of any length is read whole: 4,022 moves, a 2,000-fold detour up and down before
// the shortest, are "longer", written together or one a field. A line over 1 MiB is refused
// with its number, and the line after it is still judged.
TEST(VaskCheckBatch, LongSolutionsAreReadWhole) {
  std::string detour;
  for (int k = 0; k < 2000; ++k)
    detour += "UD";
  std::string spaced;
  for (const char move : detour + kShortest)
    spaced += std::string(" ") + move;
  const std::string b = kBoard;
  const std::string verdict = b + ": 4022 moves: solves, 4000 moves longer than the shortest (22)";
  const std::string input = b + " " + detour + kShortest + "\n" + b + spaced + "\n" + b + " " +
                            std::string(1 << 20, 'U') + "\n" + b + " " + kShortest + "\n";
  const ProgramRun run = vask({"--check"}, input);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "line 1: " + verdict + "\nline 2: " + verdict +
                         "\nline 3: unreadable: too long (over 1048576 bytes)\nline 4: " + b +
                         ": 22 moves: shortest\nSolutions: 4 read, 1 shortest, 2 longer, 0 not "
                         "solving, 0 illegal, 1 unreadable\n");
}

// Moves named by the tile that slides are the shortest with --moves tile; read as the blank's
// they are wrong, and one line on standard error says which option reads them. For a board of
// the numeric form the same letters are also those of a solver that turned the board to the
// blank-last goal, and the line names both options.
TEST(VaskCheckBatch, TileMovesAndTheHint) {
  const std::string b = kBoard;
  const std::string line = b + " " + kShortestByTile + "\n";
  const ProgramRun tile = vask({"--check", "--moves", "tile"}, line);
  EXPECT_EQ(tile.status, 0) << tile.out;
  EXPECT_EQ(tile.out.rfind("line 1: " + b + ": 22 moves: shortest\n", 0), 0u) << tile.out;
  EXPECT_EQ(tile.err, "");

  const ProgramRun blank = vask({"--check"}, line + line);
  EXPECT_EQ(blank.status, 4);
  EXPECT_EQ(blank.out.rfind("line 1: " + b + ": 22 moves: move 2 (L) is not legal", 0), 0u)
      << blank.out;
  EXPECT_EQ(blank.err,
            "vask: 2 wrong solutions are shortest read as the tile's moves: try --moves tile\n");
  // And the other way round: the blank's moves read as the tile's.
  const ProgramRun turned = vask({"--check", "--moves", "tile"}, b + " " + kShortest + "\n");
  EXPECT_EQ(turned.status, 4);
  EXPECT_EQ(turned.err,
            "vask: 1 wrong solution is shortest read as the blank's moves: try --moves blank\n");

  const ProgramRun numbers = vask({"--check"}, std::string(kNumbers) + " " + kShortest + "\n");
  EXPECT_EQ(numbers.status, 4);
  EXPECT_EQ(numbers.err,
            "vask: 1 wrong solution is shortest read as the tile's moves: try --moves tile (or, "
            "for a board of the numeric form that the solver turned to the goal 1 2 ... 15 0, "
            "give it in that form with --numbers blank-last)\n");
  // A wrong solution that no reading makes right gets no hint, and -q leaves the hint out.
  EXPECT_EQ(vask({"--check"}, b + " " + shortest().substr(0, 20) + "\n").err, "");
  EXPECT_EQ(vask({"--check", "-q"}, line).err, "");
}

// A board read row by row as it stands (goal 1 2 ... 15 0) is the shortest with --numbers
// blank-last; without it, read against the published goal, it is of the other parity, and the
// refusal names the goal it was read against and the option that reads it.
TEST(VaskCheckBatch, BlankLastNumbers) {
  const std::string line = std::string(kBlankLast) + " " + kShortest + "\n";
  const ProgramRun last = vask({"--check", "--numbers", "blank-last"}, line);
  EXPECT_EQ(last.status, 0) << last.out;
  EXPECT_EQ(last.out.rfind("line 1: " + std::string(kBoard) + ": 22 moves: shortest\n", 0), 0u)
      << last.out;

  const ProgramRun first = vask({"--check"}, line);
  EXPECT_EQ(first.status, 2);
  EXPECT_EQ(first.out.substr(0, first.out.find('\n')),
            "line 1: unreadable: bad board \"" + std::string(kBlankLast) +
                "\": no chain of moves connects it with the goal 0 1 2 ... 15 (the other parity); "
                "--numbers blank-last reads it, with the goal 1 2 ... 15 0");
  // The published form read as blank-last is refused the same way, naming the other option.
  const ProgramRun published = vask({"--check", "--numbers", "blank-last"},
                                    std::string(kNumbers) + " " + kShortestInNumbers + "\n");
  EXPECT_EQ(published.status, 2);
  EXPECT_NE(published.out.find("no chain of moves connects it with the goal 1 2 ... 15 0 (the "
                               "other parity); --numbers blank-first reads it, with the goal 0 "
                               "1 2 ... 15"),
            std::string::npos)
      << published.out;
}

// What vask --optimal writes, in every format, moves convention and numbers frame, checks out
// as shortest when read back the same way: text, lines, numbers and JSON.
TEST(VaskCheckBatch, WhatOptimalWritesChecksOut) {
  const std::string boards = std::string(kBoard) + "\n1234B-68E57C9DAF 16\n12345678-ABC9DEF\n";
  for (const char* format : {"records", "lines", "numbers", "json"}) {
    for (const char* moves : {"blank", "tile"}) {
      for (const char* numbers : {"blank-first", "blank-last"}) {
        SCOPED_TRACE(std::string(format) + " " + moves + " " + numbers);
        const std::vector<std::string> reading = {"--moves", moves, "--numbers", numbers};
        std::vector<std::string> solve = {"--optimal", "-q", "--format", format};
        solve.insert(solve.end(), reading.begin(), reading.end());
        const ProgramRun solved = vask(solve, boards);
        ASSERT_EQ(solved.status, 0) << solved.err;
        std::vector<std::string> check = {"--check"};
        check.insert(check.end(), reading.begin(), reading.end());
        const ProgramRun checked = vask(check, solved.out);
        EXPECT_EQ(checked.status, 0) << solved.out << checked.out << checked.err;
        EXPECT_NE(checked.out.find("Solutions: 3 read, 3 shortest,"), std::string::npos)
            << checked.out;
      }
    }
  }
}

// Korf's 100 as make install puts them: vask --optimal's answers, text and JSON, piped into
// vask --check, are all shortest and at their published tags.
TEST(VaskCheckBatch, KorfsHundredRoundTrip) {
  const std::string korf = std::string(PUZZLES_SHARE_DIR) + "/korf100.txt";
  for (const char* format : {"records", "json"}) {
    SCOPED_TRACE(format);
    const ProgramRun solved = vask({"--optimal", "-q", "--format", format, korf}, "");
    ASSERT_EQ(solved.status, 0) << solved.err;
    const ProgramRun checked = vask({"--check", "--format", format}, solved.out);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    const std::string summary =
        "Solutions: 100 read, 100 shortest, 0 longer, 0 not solving, 0 illegal\n";
    EXPECT_NE((checked.out + checked.err).find(summary), std::string::npos)
        << checked.out << checked.err;
  }
}

// Any argument but one of board shape, or sixteen numbers, is a file, even one that could be a
// mistyped board.
TEST(VaskCheckBatch, ArgumentsAreFiles) {
  const ProgramRun run = vask({"--check", "ABC"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vask: cannot open ABC: No such file or directory\n");
  EXPECT_EQ(run.out, "") << "no input read, nothing to sum up";
}

TEST(VaskCheckBatch, CommandLineRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  std::vector<std::string> numbers = {"--check"};
  std::istringstream fields(kNumbers);
  for (std::string number; fields >> number;)
    numbers.push_back(number);
  const Case refusals[] = {
      {{"--check", "--optimal"}, "--check does not go with --optimal"},
      {{"--check", "--build-tables"}, "--build-tables does not go with --check"},
      {{"--check", "--format", "lines"}, "--format of --check needs records or json, not 'lines'"},
      {{"--check", kBoard, kShortest},
       "--check reads its lines from files or standard input: echo 'BOARD MOVES' | vask --check"},
      {numbers,
       "--check reads its lines from files or standard input: echo 'BOARD MOVES' | vask --check"},
      {{"--check", "--moves", "tiles"}, "--moves needs blank or tile, not 'tiles'"},
      {{"--check", "--numbers", "last"}, "--numbers needs blank-first or blank-last, not 'last'"},
      {{"--moves", "tile", kBoard}, "--moves needs --optimal, --check or --bench"},
      {{"--build-tables", "--numbers", "blank-last"}, "--numbers does not go with --build-tables"},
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
