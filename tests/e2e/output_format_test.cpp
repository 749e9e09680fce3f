// --format: what puzzles --exact writes in each format reads back into vask as the same boards
// at their distance; the JSON lines parse (python3's json reads them); the numeric form is the
// published convention, moves and all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/packed_board.h"
#include "support/json_lines.h"
#include "support/program_run.h"
#include "tables/heuristic.h"
#include "tables/pattern_source.h"
#include "tables/pattern_tables.h"

namespace {

ProgramRun puzzles(const std::vector<std::string>& args) {
  return run_program(PUZZLES_BIN, args, "", RunOptions{new_temp_dir(), 0});
}

ProgramRun vask(const std::vector<std::string>& args, const std::string& input) {
  return run_program(VASK_BIN, args, input, RunOptions{"", 0});
}

class OutputFormat : public testing::Test {
 protected:
  void SetUp() override {
    if (!python_available()) GTEST_SKIP() << "python3 is needed to read the JSON lines";
  }
  // One sample of layer 10, in `format`, the numbers in the frame `numbers` ("": the default).
  std::string sample(const std::string& format, const std::string& numbers = "") {
    std::vector<std::string> args = {"--exact", "10", "--sample", "25",       "--seed",
                                     "4",       "-o", "-",        "--format", format};
    if (!numbers.empty()) args.insert(args.end(), {"--numbers", numbers});
    const ProgramRun run = puzzles(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

// Each format of --exact, read back by vask --optimal, gives the same boards in the same order,
// each 10 moves from the goal; the formats that carry the distance give it as the tag.
TEST_F(OutputFormat, ExactFormatsRoundTripThroughVask) {
  struct Case {
    const char* format;
    bool tagged;
    std::string numbers;  // the frame --numbers names to both programs, "" for none
  };
  std::string boards_of_records;
  for (const Case& c :
       {Case{"records", true, ""}, Case{"lines", true, ""}, Case{"numbers", false, ""},
        Case{"numbers", false, "blank-first"}, Case{"numbers", false, "blank-last"}}) {
    std::vector<std::string> args = {"--optimal", "--format", "json"};
    if (!c.numbers.empty()) args.insert(args.end(), {"--numbers", c.numbers});
    const ProgramRun solved = vask(args, sample(c.format, c.numbers));
    EXPECT_EQ(solved.status, 0) << c.format << solved.err;
    std::string boards;
    const std::vector<std::string> lines =
        lines_of(read_json_lines(solved.out, "board,tag,length,moves,nodes,time,manhattan,bound"));
    ASSERT_EQ(lines.size(), 25u) << c.format;
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      std::string board, tag, length, moves;
      fields >> board >> tag >> length >> moves;
      EXPECT_EQ(tag, c.tagged ? "10" : "None") << c.format << line;
      EXPECT_EQ(length, "10") << c.format << line;
      EXPECT_EQ(moves.size(), 10u) << c.format << line;
      boards += board + "\n";
    }
    if (boards_of_records.empty()) boards_of_records = boards;
    EXPECT_EQ(boards, boards_of_records) << c.format << " " << c.numbers;
  }
  // The two frames write other numbers for the same boards.
  EXPECT_NE(sample("numbers", "blank-first"), sample("numbers", "blank-last"));

  // The JSON of --exact names the same boards and their distance.
  const std::string json = read_json_lines(sample("json"), "board,distance,manhattan,bound");
  std::string from_json;
  for (const std::string& line : lines_of(json)) {
    EXPECT_EQ(line.substr(17, 3), "10 ") << line;
    from_json += line.substr(0, 16) + "\n";
  }
  EXPECT_EQ(from_json, boards_of_records);

  // Plain lines are "BOARD D" with a line feed each, nothing before or after.
  const std::string lines = sample("lines");
  EXPECT_EQ(lines.size(), 25u * 20);
  EXPECT_EQ(lines.substr(0, 16) + "\n", boards_of_records.substr(0, 17));
  EXPECT_EQ(lines.substr(16, 4), " 10\n");
}

// The Manhattan distance of a board in our notation, counted here apart from the solver's.
int manhattan_of(const std::string& board) {
  const std::string goal = "123456789ABCDEF-";
  int sum = 0;
  for (int k = 0; k < 16; ++k) {
    if (board[k] == '-') continue;
    const int home = static_cast<int>(goal.find(board[k]));
    sum += std::abs(k / 4 - home / 4) + std::abs(k % 4 - home % 4);
  }
  return sum;
}

struct Difficulty {
  std::string board;
  int distance, manhattan, bound;
};

// The board, distance, manhattan and bound of each line that read_json_lines printed for those
// four keys.
std::vector<Difficulty> difficulties(const std::string& values) {
  std::vector<Difficulty> list;
  for (const std::string& line : lines_of(values)) {
    Difficulty d;
    std::istringstream(line) >> d.board >> d.distance >> d.manhattan >> d.bound;
    list.push_back(d);
  }
  return list;
}

// Every JSON line tells the board's difficulty: its Manhattan distance, and the solver's lower
// bound, that of the tables in use or, without them, Manhattan distance plus linear conflicts;
// the bound is at least the Manhattan distance, at most the distance and of its parity.
TEST_F(OutputFormat, JsonLinesCarryTheDifficulty) {
  const ProgramRun sampled =
      puzzles({"--exact", "40", "--sample", "12", "--seed", "7", "--method", "rejection",
               "--tables", "none", "-o", "-", "--format", "json"});
  EXPECT_EQ(sampled.status, 0) << sampled.err;
  const std::vector<Difficulty> plain =
      difficulties(read_json_lines(sampled.out, "board,distance,manhattan,bound"));
  ASSERT_EQ(plain.size(), 12u);
  std::string boards;
  bool conflicts_seen = false;  // the plain bound adds linear conflicts to Manhattan distance
  for (const Difficulty& p : plain) {
    conflicts_seen = conflicts_seen || p.bound > p.manhattan;
    EXPECT_EQ(p.distance, 40);
    EXPECT_EQ(p.manhattan, manhattan_of(p.board)) << p.board;
    EXPECT_LE(p.manhattan, p.bound) << p.board;
    EXPECT_LE(p.bound, 40) << p.board;
    EXPECT_EQ(p.bound % 2, 0) << p.board;
    boards += p.board + "\n";
  }
  EXPECT_TRUE(conflicts_seen);

  // vask --optimal gives the same figures for the same boards without tables, and the bound of
  // the tables with them, which differs from the plain one on some of these boards.
  const auto solved = [&](const char* tables) {
    const ProgramRun run = vask({"--optimal", "--format", "json", "--tables", tables}, boards);
    EXPECT_EQ(run.status, 0) << run.err;
    return difficulties(read_json_lines(run.out,
                                        "board,tag,length,moves,nodes,time,manhattan,bound",
                                        "board,length,manhattan,bound"));
  };
  const std::vector<Difficulty> none = solved("none");
  const std::vector<Difficulty> tabled = solved("5-5-5");
  ASSERT_EQ(none.size(), plain.size());
  ASSERT_EQ(tabled.size(), plain.size());
  bool bounds_differ = false;
  for (size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ(none[k].board, plain[k].board);
    EXPECT_EQ(none[k].distance, 40) << none[k].board;
    EXPECT_EQ(none[k].manhattan, plain[k].manhattan) << none[k].board;
    EXPECT_EQ(none[k].bound, plain[k].bound) << none[k].board;
    EXPECT_EQ(tabled[k].manhattan, plain[k].manhattan) << tabled[k].board;
    EXPECT_LE(tabled[k].manhattan, tabled[k].bound) << tabled[k].board;
    EXPECT_LE(tabled[k].bound, 40) << tabled[k].board;
    EXPECT_EQ(tabled[k].bound % 2, 0) << tabled[k].board;
    bounds_differ = bounds_differ || tabled[k].bound != plain[k].bound;
  }
  EXPECT_TRUE(bounds_differ) << "the bound of the tables in use";

  // The layer method uses no tables: the plain bound again.
  const ProgramRun layer = puzzles({"--exact", "12", "--sample", "20", "--seed", "3", "--method",
                                    "layer", "-o", "-", "--format", "json"});
  EXPECT_EQ(layer.status, 0) << layer.err;
  const std::vector<Difficulty> near =
      difficulties(read_json_lines(layer.out, "board,distance,manhattan,bound"));
  ASSERT_EQ(near.size(), 20u);
  std::string near_boards;
  for (const Difficulty& d : near) {
    EXPECT_EQ(d.manhattan, manhattan_of(d.board)) << d.board;
    near_boards += d.board + "\n";
  }
  const ProgramRun near_solved =
      vask({"--optimal", "--format", "json", "--tables", "none"}, near_boards);
  const std::vector<Difficulty> near_plain = difficulties(
      read_json_lines(near_solved.out, "board,tag,length,moves,nodes,time,manhattan,bound",
                      "board,length,manhattan,bound"));
  ASSERT_EQ(near_plain.size(), near.size());
  for (size_t k = 0; k < near.size(); ++k)
    EXPECT_EQ(near[k].bound, near_plain[k].bound) << near[k].board;
}

// The tables of `split` from the test tables' folder, loaded in the test's own process.
std::unique_ptr<const PatternTables> test_tables_of(PatternSplit split) {
  TableRequest request;
  request.split = split;
  request.dir = PUZZLES_TEST_TABLE_DIR;
  request.program = "test";
  request.may_step_down = false;
  return obtain_pattern_tables(request);
}

// The JSON bound of a sample is that of the tables it stood on, computed here on the same
// boards: the 5-5-5 tables asked for, or, where the 6-6-3 tables asked for do not fit a data
// limit, the plain bound their step down names. The boards are the same on every bound.
TEST_F(OutputFormat, SampleBoundsAreThoseOfTheTablesInUse) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  // The sample on `tables` from the folder `dir`, under a data limit (0: none).
  const auto run = [](const char* tables, const std::string& dir, uint64_t data_limit) {
    return run_program(PUZZLES_BIN,
                       {"--exact", "45", "--sample", "8", "--seed", "3", "-j", "1", "-o", "-",
                        "--format", "json", "--tables", tables, "--table-dir", dir},
                       "", RunOptions{new_temp_dir(), data_limit});
  };
  const ProgramRun on_555 = run("5-5-5", PUZZLES_TEST_TABLE_DIR, 0);
  ASSERT_EQ(on_555.status, 0) << on_555.err;
  const std::vector<Difficulty> tabled =
      difficulties(read_json_lines(on_555.out, "board,distance,manhattan,bound"));
  ASSERT_EQ(tabled.size(), 8u);
  const std::unique_ptr<const PatternTables> tables = test_tables_of(PatternSplit::k555);
  ASSERT_NE(tables, nullptr);
  bool tables_tighter = false;
  for (const Difficulty& d : tabled) {
    const PackedBoard board = pack_board(d.board.c_str());
    EXPECT_EQ(d.bound, pattern_bound(*tables, board)) << d.board;
    tables_tighter = tables_tighter || d.bound != lower_bound(board);
  }
  EXPECT_TRUE(tables_tighter) << "the 5-5-5 bound differs from the plain one on some board";

  // What the sample needs on the 6-6-3 tables, built, from its refusal under a tiny limit; one
  // byte less, and the tables do not fit: the sample stands on the plain bound.
  const std::string empty = new_temp_dir();
  const ProgramRun refused = run("6-6-3", empty, 1 << 20);
  ASSERT_EQ(refused.status, 6) << refused.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(refused.err, m,
                                std::regex("on the 6-6-3 pattern tables it needs about [0-9.]+ MB "
                                           "\\(([0-9]+) bytes\\) of memory")))
      << refused.err;
  const uint64_t on_663 = std::stoull(m[1]);
  const ProgramRun stepped = run("6-6-3", empty, on_663 - 1);
  ASSERT_EQ(stepped.status, 0) << stepped.err;
  // The step down quotes what was compared: the figure on those tables against the limit.
  EXPECT_NE(stepped.err.find("not enough memory for the 6-6-3 pattern tables: building them "
                             "needs about "),
            std::string::npos)
      << stepped.err;
  EXPECT_NE(stepped.err.find("(" + std::to_string(on_663) + " bytes) of memory, but only"),
            std::string::npos)
      << stepped.err;
  // The run stands on what its plan said: it tries no build of the tables it stepped down from.
  EXPECT_EQ(stepped.err.find("not enough memory"), stepped.err.rfind("not enough memory"))
      << stepped.err;
  EXPECT_EQ(stepped.err.find("building the 6-6-3 pattern tables ("), std::string::npos)
      << stepped.err;
  EXPECT_NE(stepped.err.find("; using Manhattan distance and linear conflicts"), std::string::npos)
      << stepped.err;
  const std::vector<Difficulty> plain =
      difficulties(read_json_lines(stepped.out, "board,distance,manhattan,bound"));
  ASSERT_EQ(plain.size(), tabled.size());
  for (size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ(plain[k].board, tabled[k].board);
    EXPECT_EQ(plain[k].bound, lower_bound(pack_board(plain[k].board.c_str()))) << plain[k].board;
  }
}

// vask --optimal's own formats: plain lines, and the numeric form whose moves, replayed in that
// form's own frame (the blank 0, goal 0 1 ... 15), reach its goal.
TEST_F(OutputFormat, OptimalLinesAndNumbers) {
  const std::string input = "vask 12345678-ABC9DEF Level_8\n123456789ABCDEF-\n";
  const ProgramRun lines =
      vask({"--optimal", "--format", "lines"}, input);  // one shortest way each
  EXPECT_EQ(lines.status, 0);
  EXPECT_EQ(lines.out, "12345678-ABC9DEF 4 DRRR\n123456789ABCDEF- 0 -\n");
  // The summary, which would spoil the lines, goes to stderr.
  EXPECT_EQ(lines.err, "vask: Records: 2 read, 0 at their tag, 1 closer, 0 farther, 1 untagged\n");
  EXPECT_EQ(vask({"--optimal", "--format", "lines", "-q"}, input).err, "");

  // In each frame the numbers with their moves replay, square by square as printed, to that
  // frame's goal: 0 1 ... 15 (blank-first), 1 2 ... 15 0 (blank-last).
  for (const std::string frame : {"blank-first", "blank-last"}) {
    const ProgramRun numbers =
        vask({"--optimal", "--format", "numbers", "--numbers", frame}, input);
    EXPECT_EQ(numbers.status, 0);
    const std::vector<std::string> rows = lines_of(numbers.out);
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& row : rows) {
      std::istringstream fields(row);
      std::vector<int> board(16);
      for (int& n : board)
        fields >> n;
      int length = 0;
      std::string moves;
      fields >> length >> moves;
      if (moves == "-") moves.clear();
      EXPECT_EQ(moves.size(), static_cast<size_t>(length)) << row;
      int blank = 0;
      while (board[blank] != 0)
        ++blank;
      for (const char m : moves) {
        const int to = m == 'U'   ? blank - 4
                       : m == 'D' ? blank + 4
                       : m == 'L' ? blank - 1
                                  : blank + 1;
        ASSERT_TRUE(to >= 0 && to < 16 && (m == 'U' || m == 'D' || to / 4 == blank / 4)) << row;
        std::swap(board[blank], board[to]);
        blank = to;
      }
      for (int k = 0; k < 16; ++k)
        EXPECT_EQ(board[k], frame == "blank-first" ? k : (k + 1) % 16) << frame << " " << row;
    }
  }
}

}  // namespace
