// puzzles and vask on the small boards (--size RxC) as a user runs them: every layer of 3x3 and
// 3x4 counted from --exact against the published counts (tests/data/layer-counts-3x3.txt,
// -3x4.txt) and, for 3x3, board by board against the plain search of support/plain_bfs.h; the
// formats read back (JSON by python3, the others by vask); samples of distinct boards at their
// distance that depend on the seed alone; shortest solutions replayed to the goal without the
// programs; solutions judged; sizes refused; and 4x4 with --size as without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "small/plain_bfs.h"
#include "support/json_lines.h"
#include "support/program_run.h"
#include "support/true_distance.h"

namespace {

constexpr char kServed[] = "2x2, 2x3, 3x2, 2x4, 4x2, 2x5, 5x2, 2x6, 6x2, 3x3, 3x4 and 4x3";

ProgramRun puzzles(const std::vector<std::string>& args, const std::string& dir = "") {
  return run_program(PUZZLES_BIN, args, "", RunOptions{dir, 0});
}

ProgramRun vask(const std::vector<std::string>& args, const std::string& input = "") {
  return run_program(VASK_BIN, args, input, RunOptions{"", 0});
}

std::vector<std::string> fields_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;)
    fields.push_back(f);
  return fields;
}

// `board` after the blank's `moves`, moved in the string; "" when a move leaves the board.
std::string replay(std::string board, int cols, const std::string& moves) {
  const int rows = static_cast<int>(board.size()) / cols;
  for (const char m : moves) {
    const int blank = static_cast<int>(board.find('-'));
    const int r = blank / cols + (m == 'D') - (m == 'U');
    const int c = blank % cols + (m == 'R') - (m == 'L');
    if (r < 0 || r >= rows || c < 0 || c >= cols) return "";
    std::swap(board[static_cast<size_t>(blank)], board[static_cast<size_t>(r * cols + c)]);
  }
  return board;
}

struct Published {
  const char* size;
  const char* file;
  int squares;
  bool twelve;  // its table is left out of the sanitizer build
};

class EveryLayer : public testing::TestWithParam<Published> {};

struct Streamed {
  int status = -1;
  std::string err;
  uint64_t lines = 0;  // lines of `width` bytes, each ending in the suffix asked
  uint64_t bytes = 0;  // all bytes of standard output
};

// Runs puzzles with `args` (in a scratch folder, standard input empty) and reads its standard
// output through a pipe as it streams, keeping no more than a buffer: counts the lines that
// are `width` bytes with `suffix` at their end (line feed included), and all bytes. So a whole
// 3x4 layer (up to 350 MB) is counted without a file or its text held.
Streamed stream_puzzles(const std::vector<std::string>& args, size_t width,
                        const std::string& suffix) {
  Streamed result;
  const std::string dir = new_temp_dir();
  const std::string err_path = dir + "/stderr";
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return result;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(PUZZLES_BIN)};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PUZZLES_BIN, argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::vector<char> buffer((size_t{1} << 20) + width);
  size_t held = 0;  // bytes of a line not yet complete, at the buffer's start
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer.data() + held, buffer.size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.bytes += static_cast<uint64_t>(got);
    held += static_cast<size_t>(got);
    size_t at = 0;
    for (; held - at >= width; at += width) {
      if (std::memcmp(buffer.data() + at + width - suffix.size(), suffix.data(), suffix.size()) ==
          0)
        ++result.lines;
    }
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
  }
  close(pipe_fds[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.err = file_content(err_path);
  return result;
}

// Every layer in the lines format ("BOARD D\n", the same length on every line of a layer),
// streamed from standard output and counted as it comes: every line of the layer's length and
// tag, and nothing else, as many as published. Then the first distance past the diameter is
// refused with the diameter.
TEST_P(EveryLayer, CountsFromExactAreThePublishedOnes) {
  const Published p = GetParam();
#ifdef PUZZLES_SANITIZED
  if (p.twelve) GTEST_SKIP() << "the 3x4 table's build is left out of the sanitizer build";
#endif
  const std::vector<uint64_t> published = published_counts(p.file);
  ASSERT_FALSE(published.empty());
  for (size_t d = 0; d < published.size(); ++d) {
    const std::string tag = " " + std::to_string(d) + "\n";
    const size_t width = static_cast<size_t>(p.squares) + tag.size();
    const Streamed run = stream_puzzles(
        {"--size", p.size, "--exact", std::to_string(d), "--format", "lines", "-q", "-o", "-"},
        width, tag);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines, published[d]) << p.size << " layer " << d;
    EXPECT_EQ(run.bytes, published[d] * width) << p.size << " layer " << d;
  }
  const ProgramRun past = puzzles({"--size", p.size, "--exact", std::to_string(published.size())});
  EXPECT_EQ(past.status, 2);
  EXPECT_EQ(past.err, "puzzles: --exact " + std::to_string(published.size()) +
                          " is past the diameter of " + p.size + ": no board is more than " +
                          std::to_string(published.size() - 1) + " moves from the goal\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, EveryLayer,
                         testing::Values(Published{"3x3", "layer-counts-3x3.txt", 9, false},
                                         Published{"3x4", "layer-counts-3x4.txt", 12, true}),
                         [](const testing::TestParamInfo<Published>& info) {
                           return std::string("ThreeBy") +
                                  (info.param.size[2] == '3' ? "Three" : "Four");
                         });

struct PastDiameter {
  const char* size;
  int rows, cols;
  const char* distance;  // as typed: just past the diameter, or far past it, or past 64 bits
};

class PastTheDiameter : public testing::TestWithParam<PastDiameter> {};

// Every --exact past the size's diameter (the plain search's deepest layer) is refused in the
// one line that names the diameter, however far past it: 4x4's range 0-80 is not the small
// sizes'. Nothing is written.
TEST_P(PastTheDiameter, IsRefusedNamingTheDiameter) {
  const PastDiameter p = GetParam();
  const int diameter = static_cast<int>(plain_distances(p.rows, p.cols).layers.size()) - 1;
  const std::string dir = new_temp_dir();
  const ProgramRun run = puzzles({"--size", p.size, "--exact", p.distance, "-q"}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string("puzzles: --exact ") + p.distance + " is past the diameter of " +
                         p.size + ": no board is more than " + std::to_string(diameter) +
                         " moves from the goal\n");
  EXPECT_EQ(run.out, "");
  struct stat st {};
  EXPECT_NE(stat((dir + "/Puzzles.dat").c_str(), &st), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, PastTheDiameter,
    testing::Values(PastDiameter{"2x2", 2, 2, "7"}, PastDiameter{"2x2", 2, 2, "80"},
                    PastDiameter{"2x2", 2, 2, "81"}, PastDiameter{"3x2", 3, 2, "22"},
                    PastDiameter{"3x2", 3, 2, "1000"}, PastDiameter{"3x3", 3, 3, "32"},
                    PastDiameter{"3x3", 3, 3, "40"}, PastDiameter{"3x3", 3, 3, "81"},
                    PastDiameter{"3x3", 3, 3, "4294967296"},
                    PastDiameter{"3x3", 3, 3, "99999999999999999999"}),
    [](const testing::TestParamInfo<PastDiameter>& info) {
      return std::to_string(info.param.rows) + "By" + std::to_string(info.param.cols) + "At" +
             info.param.distance;
    });

// Every board of every 3x3 layer is at that distance by the plain search, each once.
TEST(SmallSize, EveryThreeByThreeLayerIsThePlainSearchs) {
  const PlainDistances& plain = plain_distances(3, 3);
  std::set<std::string> seen;
  for (size_t d = 0; d < plain.layers.size(); ++d) {
    const ProgramRun run = puzzles(
        {"--size", "3x3", "--exact", std::to_string(d), "--format", "lines", "-q", "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_EQ(lines.size(), plain.layers[d]);
    for (const std::string& line : lines) {
      const std::vector<std::string> f = fields_of(line);
      ASSERT_EQ(f.size(), 2u) << line;
      EXPECT_EQ(f[1], std::to_string(d));
      EXPECT_EQ(plain.distance.at(f[0]), static_cast<int>(d)) << f[0];
      EXPECT_TRUE(seen.insert(f[0]).second) << f[0];
    }
  }
}

TEST(SmallSize, RecordsAreThoseOfPuzzlesDatAndJsonReadsBack) {
  const std::string dir = new_temp_dir();
  ASSERT_EQ(puzzles({"--size", "2x3", "--exact", "21"}, dir).status, 0);
  const std::string content = file_content(dir + "/Puzzles.dat");
  const std::vector<std::string> records = batch_records(content);
  ASSERT_EQ(records.size(), plain_distances(2, 3).layers[21]);
  EXPECT_EQ(content.substr(0, 2), "\r\n");
  EXPECT_NE(content.back(), '\n');
  for (const std::string& r : records) {
    const std::vector<std::string> f = fields_of(r);
    ASSERT_EQ(f.size(), 3u) << r;
    EXPECT_EQ(f[0], "vask");
    EXPECT_EQ(plain_distances(2, 3).distance.at(f[1]), 21);
    EXPECT_EQ(f[2], "Level_21");
  }
  if (!python_available()) GTEST_SKIP() << "no python3";
  const ProgramRun json =
      puzzles({"--size", "3x3", "--exact", "30", "--format", "json", "-o", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::string values = read_json_lines(json.out, "board,distance,manhattan,bound");
  const std::vector<std::string> lines = lines_of(values);
  EXPECT_EQ(lines.size(), 221u);
  for (const std::string& line : lines) {
    const std::vector<std::string> f = fields_of(line);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(plain_distances(3, 3).distance.at(f[0]), 30);
    EXPECT_EQ(f[1], "30");
    EXPECT_LE(std::stoi(f[2]), 30);
    EXPECT_EQ(f[3], "30");
  }
}

// The numeric form in the blank-first frame: 0 1 ... N-1 is the goal, and vask reads the lines
// back as the same boards (their distance the layer's).
TEST(SmallSize, NumbersAreTheBlankFirstFrameAndReadBack) {
  const ProgramRun goal =
      puzzles({"--size", "2x5", "--exact", "0", "--format", "numbers", "-o", "-"});
  EXPECT_EQ(goal.out, "0 1 2 3 4 5 6 7 8 9\n");
  const ProgramRun layer =
      puzzles({"--size", "3x3", "--exact", "12", "--format", "numbers", "-o", "-"});
  ASSERT_EQ(layer.status, 0);
  const ProgramRun solved = vask({"--size", "3x3", "--optimal", "--format", "lines"}, layer.out);
  ASSERT_EQ(solved.status, 0) << solved.err;
  const ProgramRun boards =
      puzzles({"--size", "3x3", "--exact", "12", "--format", "lines", "-o", "-"});
  std::set<std::string> from_numbers, from_lines;
  for (const std::string& line : lines_of(solved.out)) {
    const std::vector<std::string> f = fields_of(line);
    ASSERT_EQ(f.size(), 3u) << line;
    EXPECT_EQ(f[1], "12");
    from_numbers.insert(f[0]);
  }
  for (const std::string& line : lines_of(boards.out))
    from_lines.insert(fields_of(line)[0]);
  EXPECT_EQ(from_numbers, from_lines);
}

TEST(SmallSize, SampleOfDistinctBoardsAtTheDistanceFromTheSeedAlone) {
  const std::vector<std::string> args = {"--size", "3x3", "--exact",  "24",    "--sample", "300",
                                         "--seed", "11",  "--format", "lines", "-o",       "-"};
  const ProgramRun once = puzzles(args);
  ASSERT_EQ(once.status, 0) << once.err;
  std::vector<std::string> one_thread = args, four_threads = args;
  one_thread.insert(one_thread.end(), {"-j", "1"});
  four_threads.insert(four_threads.end(), {"-j", "4"});
  EXPECT_EQ(puzzles(one_thread).out, once.out);
  EXPECT_EQ(puzzles(four_threads).out, once.out);
  std::set<std::string> boards;
  for (const std::string& line : lines_of(once.out)) {
    const std::vector<std::string> f = fields_of(line);
    EXPECT_EQ(plain_distances(3, 3).distance.at(f[0]), 24);
    boards.insert(f[0]);
  }
  EXPECT_EQ(boards.size(), 300u);
  std::vector<std::string> other = args;
  other[7] = "12";
  EXPECT_NE(puzzles(other).out, once.out);
  // A sample of the whole layer is the layer.
  const ProgramRun all = puzzles({"--size", "3x3", "--exact", "30", "--sample", "221", "--seed",
                                  "1", "--format", "lines", "-o", "-"});
  const ProgramRun layer =
      puzzles({"--size", "3x3", "--exact", "30", "--format", "lines", "-o", "-"});
  std::vector<std::string> a = lines_of(all.out), b = lines_of(layer.out);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  const ProgramRun more = puzzles({"--size", "3x3", "--exact", "30", "--sample", "222", "-o", "-"});
  EXPECT_EQ(more.status, 2);
  EXPECT_EQ(more.err, "puzzles: --sample 222 is more than the 221 boards of layer 30 of 3x3\n");
  // A count past 64 bits is more than all the size's boards (refused before any table is had).
  const ProgramRun past =
      puzzles({"--size", "3x3", "--exact", "5", "--sample", "99999999999999999999", "-o", "-"});
  EXPECT_EQ(past.status, 2);
  EXPECT_EQ(past.err,
            "puzzles: --sample 99999999999999999999 is more than the 181440 boards of 3x3\n");
}

struct SolvedSize {
  const char* size;
  int rows, cols;
  int depth;
  bool twelve;
};

class ShortestSolutions : public testing::TestWithParam<SolvedSize> {};

// Every board of a layer: vask's moves have the layer's length and reach the goal, replayed
// here; the same bytes on 1 and 4 threads.
TEST_P(ShortestSolutions, ReplayToTheGoalAtTheTablesLength) {
  const SolvedSize s = GetParam();
#ifdef PUZZLES_SANITIZED
  if (s.twelve) GTEST_SKIP() << "the 3x4 table's build is left out of the sanitizer build";
#endif
  const ProgramRun layer =
      puzzles({"--size", s.size, "--exact", std::to_string(s.depth), "-o", "-"});
  ASSERT_EQ(layer.status, 0) << layer.err;
  const ProgramRun solved =
      vask({"--size", s.size, "--optimal", "--format", "lines", "-j", "1"}, layer.out);
  ASSERT_EQ(solved.status, 0) << solved.err;
  EXPECT_EQ(vask({"--size", s.size, "--optimal", "--format", "lines", "-j", "4"}, layer.out).out,
            solved.out);
  const std::vector<std::string> lines = lines_of(solved.out);
  EXPECT_EQ(lines.size(), batch_records(layer.out).size());
  const std::string goal = plain_goal(s.rows, s.cols);
  for (const std::string& line : lines) {
    const std::vector<std::string> f = fields_of(line);
    ASSERT_EQ(f.size(), 3u) << line;
    EXPECT_EQ(f[1], std::to_string(s.depth));
    EXPECT_EQ(f[2].size(), static_cast<size_t>(s.depth));
    EXPECT_EQ(replay(f[0], s.cols, f[2]), goal) << line;
  }
  const ProgramRun records = vask({"--size", s.size, "--optimal"}, layer.out);
  EXPECT_EQ(lines_of(records.out).back(), "Records: " + std::to_string(lines.size()) + " read, " +
                                              std::to_string(lines.size()) +
                                              " at their tag, 0 closer, 0 farther");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShortestSolutions,
    testing::Values(SolvedSize{"3x3", 3, 3, 31, false}, SolvedSize{"3x2", 3, 2, 21, false},
                    SolvedSize{"5x2", 5, 2, 55, false}, SolvedSize{"4x3", 4, 3, 53, true},
                    SolvedSize{"3x4", 3, 4, 50, true}),
    [](const testing::TestParamInfo<SolvedSize>& info) {
      return "Size" + std::to_string(info.param.rows) + "By" + std::to_string(info.param.cols);
    });

TEST(SmallSize, OneBoardOnTheCommandLineInEveryForm) {
  const ProgramRun text = vask({"--size", "3x3", "--optimal", "-1234567-"});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.err, "vask: bad board \"-1234567-\": the blank appears twice\n");
  const ProgramRun dash = vask({"--size", "3x3", "--optimal", "-12345678", "Level_22"});
  ASSERT_EQ(dash.status, 0) << dash.err;
  const std::vector<std::string> f = fields_of(dash.out);
  ASSERT_EQ(f.size(), 5u) << dash.out;
  EXPECT_EQ(f[0] + " " + f[1] + " " + f[2] + " " + f[3], "-12345678 Level_22: 22 moves");
  EXPECT_EQ(replay("-12345678", 3, f[4]), "12345678-");
  // The same board as numbers (blank-first: a half turn, tile t renamed 9 - t) with its moves
  // in that frame: U and D, L and R exchanged.
  const ProgramRun numbers = vask({"--size", "3x3", "--optimal", "--format", "numbers", "1", "2",
                                   "3", "4", "5", "6", "7", "8", "0"});
  ASSERT_EQ(numbers.status, 0) << numbers.err;
  std::string turned = f[4];
  for (char& c : turned)
    c = c == 'U' ? 'D' : c == 'D' ? 'U' : c == 'L' ? 'R' : 'L';
  EXPECT_EQ(numbers.out, "1 2 3 4 5 6 7 8 0 22 " + turned + "\n");
  const ProgramRun parity = vask({"--size", "3x3", "--optimal", "21345678-"});
  EXPECT_EQ(parity.status, 2);
  EXPECT_EQ(parity.err,
            "vask: bad board \"21345678-\": no chain of moves connects it with the goal 12345678- "
            "(the other parity)\n");
}

struct Verdict {
  const char* name;
  std::string line;
  std::string text;
  bool right;
};

class SmallCheck : public testing::TestWithParam<Verdict> {};

// 8672543-1 is one of the two 3x3 boards 31 moves from the goal.
const Verdict kVerdicts[] = {
    {"Shortest", "8672543-1 UULDDRRUULDLDRRUULDLDRRUULLDDRR",
     "line 1: 8672543-1: 31 moves: shortest", true},
    {"Detour", "8672543-1 UDUULDDRRUULDLDRRUULDLDRRUULLDDRR",
     "line 1: 8672543-1: 33 moves: solves, 2 moves longer than the shortest (31)", false},
    {"Short", "8672543-1 UULDDRRUULDL",
     "line 1: 8672543-1: 12 moves: legal, does not reach the goal (shortest 31)", false},
    {"OffTheBoard", "8672543-1 UULL",
     "line 1: 8672543-1: 4 moves: move 4 (L) is not legal (shortest 31)", false},
    {"Goal", "12345678- -", "line 1: 12345678-: 0 moves: shortest", true},
    // -12345678 as numbers (a half turn, tile t renamed 9 - t) and a shortest solution in that
    // frame: DRRULLDDRUURDLLURRDLDR with U and D, L and R exchanged.
    {"NumbersInTheirFrame", "1 2 3 4 5 6 7 8 0 ULLDRRUULDDLURRDLLURUL",
     "line 1: -12345678: 22 moves: shortest", true},
    {"NumbersInOurFrame", "1 2 3 4 5 6 7 8 0 DRRULLDDRUURDLLURRDLDR",
     "line 1: -12345678: 22 moves: move 1 (D) is not legal (shortest 22)", false},
};

TEST_P(SmallCheck, VerdictAndStatus) {
  const Verdict& v = GetParam();
  const ProgramRun run = vask({"--size", "3x3", "--check"}, v.line + "\n");
  ASSERT_FALSE(run.out.empty()) << run.err;
  EXPECT_EQ(lines_of(run.out).at(0), v.text);
  EXPECT_EQ(run.status, v.right ? 0 : 4) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, SmallCheck, testing::ValuesIn(kVerdicts),
                         [](const testing::TestParamInfo<Verdict>& info) {
                           return std::string(info.param.name);
                         });

// What vask --optimal writes in the numeric form is a --check input that is judged shortest.
TEST(SmallSize, OptimalNumbersAreShortestWhenChecked) {
  const ProgramRun layer =
      puzzles({"--size", "2x4", "--exact", "30", "--format", "numbers", "-o", "-"});
  ASSERT_EQ(layer.status, 0);
  const ProgramRun solved = vask({"--size", "2x4", "--optimal", "--format", "numbers"}, layer.out);
  ASSERT_EQ(solved.status, 0) << solved.err;
  std::string input;
  for (const std::string& line : lines_of(solved.out)) {
    std::vector<std::string> f = fields_of(line);
    ASSERT_EQ(f.size(), 10u);
    f.erase(f.begin() + 8);  // the length
    for (const std::string& field : f)
      input += field + " ";
    input += "\n";
  }
  const ProgramRun checked = vask({"--size", "2x4", "--check"}, input);
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  const size_t n = lines_of(solved.out).size();
  EXPECT_EQ(lines_of(checked.out).back(), "Solutions: " + std::to_string(n) + " read, " +
                                              std::to_string(n) +
                                              " shortest, 0 longer, 0 not solving, 0 illegal");
}

// The 3x4 table takes about 232 MB: under a data limit of 128 MB both programs refuse before
// reading or building anything, naming the table and what is left; under 400 MB the same run
// completes.
TEST(SmallSize, TableThatCannotFitIsRefusedUpFront) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  const std::string dir = new_temp_dir();
  const std::vector<std::string> args = {"--size", "4x3", "--exact", "5", "-j", "2"};
  const ProgramRun run = run_program(PUZZLES_BIN, args, "", RunOptions{dir, 128 << 20});
  EXPECT_EQ(run.status, 6);
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("puzzles: not enough memory for the 3x4 distance table: it needs about "
                          ".* \\(the data limit\\); nothing was written\n")))
      << run.err;
  EXPECT_EQ(file_content(dir + "/Puzzles.dat"), "");
  const ProgramRun solve = run_program(VASK_BIN, {"--size", "4x3", "--optimal", "123456789AB-"}, "",
                                       RunOptions{dir, 128 << 20});
  EXPECT_EQ(solve.status, 3);
  EXPECT_NE(solve.err.find("vask: not enough memory for the 3x4 distance table: it needs"),
            std::string::npos)
      << solve.err;
  const ProgramRun fits = run_program(PUZZLES_BIN, args, "", RunOptions{dir, 400 << 20});
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(batch_records(file_content(dir + "/Puzzles.dat")).size(), 37u);
}

struct Written {
  const char* name;
  std::vector<std::string> args;  // of puzzles, writing to -o FILE
  uint64_t boards;                // the boards it writes
  int refusals;                   // the refusals met from a data limit of 9 MB up
};

class WriteUnderLimit : public testing::TestWithParam<Written> {};

// Under a data limit, what a run needs beside its table (a sample's indices, the text of the
// boards in flight) is judged before anything is written: each refusal (status 6, the old file
// kept) names a figure, the run given exactly the last one completes, and one byte less is
// refused again, never ended by memory running out part way (status 3).
TEST_P(WriteUnderLimit, RefusedUpFrontAndCompletesAtTheFigureNamed) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  const Written& w = GetParam();
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/out";
  std::vector<std::string> args = w.args;
  args.insert(args.end(), {"-q", "-o", path});
  const std::regex refusal(
      "puzzles: not enough memory (for the \\S+ distance table|to write layer \\d+ of \\S+): "
      "it needs about [^(]*\\((\\d+) bytes\\) of memory, but only .* \\(the data limit\\); "
      "nothing was written\n(puzzles: -j \\d+ would fit\n)?");
  uint64_t limit = 9 << 20;
  int refusals = 0;
  ProgramRun run;
  for (;;) {
    ASSERT_EQ(std::fclose(std::fopen(path.c_str(), "w")), 0);
    run = run_program(PUZZLES_BIN, args, "", RunOptions{dir, limit});
    if (run.status != 6) break;
    std::smatch figure;
    ASSERT_TRUE(std::regex_match(run.err, figure, refusal)) << run.err;
    EXPECT_EQ(file_content(path), "");
    const uint64_t needed = std::stoull(figure[2].str());
    ASSERT_GT(needed, limit) << run.err;
    limit = needed;
    ASSERT_LE(++refusals, w.refusals) << run.err;
  }
  EXPECT_EQ(run.status, 0) << "under " << limit << " bytes: " << run.err;
  EXPECT_EQ(refusals, w.refusals);
  const std::string content = file_content(path);
  EXPECT_EQ(
      content.rfind("\r\n", 0) == 0 ? batch_records(content).size() : lines_of(content).size(),
      w.boards);
  const ProgramRun less = run_program(PUZZLES_BIN, args, "", RunOptions{dir, limit - 1});
  EXPECT_EQ(less.status, 6) << less.err;
  EXPECT_TRUE(std::regex_match(less.err, refusal)) << less.err;
}

// Layer 36 of 2x5 holds 133,107 boards, some 8 MB of JSON (4 MB of numbers) beside a 2 MB
// table. A whole layer is refused for its table first, then for its text; a sample's indices
// and text are judged with the table. (On one thread each, or the sample alone: under a tight
// limit fewer threads start beside the table, so a figure that lets more start asks for more.)
INSTANTIATE_TEST_SUITE_P(
    Runs, WriteUnderLimit,
    testing::Values(Written{"LayerInJsonOnOneThread",
                            {"--size", "2x5", "--exact", "36", "--format", "json", "-j", "1"},
                            133107,
                            2},
                    Written{"LayerInNumbers",
                            {"--size", "2x5", "--exact", "36", "--format", "numbers", "-j", "1"},
                            133107,
                            2},
                    Written{"WholeLayerAsASampleInJson",
                            {"--size", "2x5", "--exact", "36", "--sample", "133107", "--seed", "1",
                             "--format", "json", "-j", "2"},
                            133107,
                            1}),
    [](const testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

// Under a data limit of exactly the figure vask's refusal names for the 3x3 table, a batch of a
// whole layer is still solved and judged in full, on the threads that fit beside the table, and
// never ended by a thread that could not start.
TEST(SmallSize, BatchUnderTheFigureNamedForItsTable) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a small data limit";
#endif
  const ProgramRun layer =
      puzzles({"--size", "3x3", "--exact", "20", "--format", "lines", "-o", "-"});
  ASSERT_EQ(layer.status, 0);
  const size_t n = lines_of(layer.out).size();
  const ProgramRun solved = vask({"--size", "3x3", "--optimal", "--format", "lines"}, layer.out);
  ASSERT_EQ(solved.status, 0) << solved.err;
  const ProgramRun refused =
      run_program(VASK_BIN, {"--size", "3x3", "--optimal"}, layer.out, RunOptions{"", 9 << 20});
  EXPECT_EQ(refused.status, 3);
  std::smatch figure;
  ASSERT_TRUE(std::regex_search(refused.err, figure,
                                std::regex("not enough memory for the 3x3 distance table: it "
                                           "needs about [^(]*\\((\\d+) bytes\\)")))
      << refused.err;
  const uint64_t limit = std::stoull(figure[1].str());
  const std::string all = std::to_string(n) + " read, " + std::to_string(n);
  const struct {
    const char* mode;
    const std::string& input;
    std::string summary;
  } batches[] = {
      {"--optimal", layer.out, "Records: " + all + " at their tag, 0 closer, 0 farther"},
      {"--check", solved.out,
       "Solutions: " + all + " shortest, 0 longer, 0 not solving, 0 illegal"},
  };
  for (const auto& batch : batches) {
    for (const char* threads : {"1", "2"}) {
      const ProgramRun run = run_program(VASK_BIN, {"--size", "3x3", batch.mode, "-j", threads},
                                         batch.input, RunOptions{"", limit});
      EXPECT_EQ(run.status, 0) << batch.mode << " -j " << threads << ": " << run.err;
      EXPECT_EQ(lines_of(run.out).back(), batch.summary) << batch.mode << " -j " << threads;
    }
  }
}

// What --optimal writes, in text and in JSON, is a --check input judged shortest line by line;
// the JSON verdicts carry each line's number and its board as written.
TEST(SmallSize, OptimalOutputRoundTripsThroughCheck) {
  const ProgramRun layer =
      puzzles({"--size", "3x2", "--exact", "19", "--format", "lines", "-o", "-"});
  ASSERT_EQ(layer.status, 0);
  const size_t n = lines_of(layer.out).size();
  for (const char* format : {"records", "json"}) {
    const ProgramRun solved = vask({"--size", "3x2", "--optimal", "--format", format}, layer.out);
    ASSERT_EQ(solved.status, 0) << solved.err;
    const ProgramRun checked = vask({"--size", "3x2", "--check", "--format", format}, solved.out);
    EXPECT_EQ(checked.status, 0) << format << "\n" << checked.out << checked.err;
    if (std::string(format) == "json") {
      if (!python_available()) continue;
      const std::string values = read_json_lines(
          checked.out,
          "board,moves,legal,first_illegal,solves,length,shortest,optimal,line,input,tag,verdict,"
          "reason",
          "line,input,verdict");
      const std::vector<std::string> lines = lines_of(values);
      ASSERT_EQ(lines.size(), n);
      EXPECT_EQ(fields_of(lines[0])[0], "1");
      EXPECT_EQ(fields_of(lines[0])[1], fields_of(lines_of(layer.out)[0])[0]);
      EXPECT_EQ(fields_of(lines[0])[2], "shortest");
    } else {
      EXPECT_EQ(lines_of(checked.out).back(), "Solutions: " + std::to_string(n) + " read, " +
                                                  std::to_string(n) +
                                                  " shortest, 0 longer, 0 not solving, 0 illegal");
    }
  }
}

// The tile convention and the blank-last frame, as for 4x4: a solution written by the tiles that
// slide is shortest with --moves tile and gets the hint without it; numbers read as they stand
// with --numbers blank-last.
TEST(SmallSize, MovesAndNumbersConventions) {
  const ProgramRun tile =
      vask({"--size", "3x3", "--optimal", "--moves", "tile", "--format", "lines", "8672543-1"});
  ASSERT_EQ(tile.status, 0) << tile.err;
  const std::vector<std::string> f = fields_of(tile.out);
  ASSERT_EQ(f.size(), 3u);
  std::string blank = f[2];
  for (char& c : blank)
    c = c == 'U' ? 'D' : c == 'D' ? 'U' : c == 'L' ? 'R' : 'L';
  EXPECT_EQ(replay("8672543-1", 3, blank), "12345678-");
  const std::string line = "8672543-1 " + f[2] + "\n";
  EXPECT_EQ(vask({"--size", "3x3", "--check", "--moves", "tile"}, line).status, 0);
  const ProgramRun hinted = vask({"--size", "3x3", "--check"}, line);
  EXPECT_EQ(hinted.status, 4);
  EXPECT_NE(hinted.err.find("--moves tile"), std::string::npos) << hinted.err;

  EXPECT_EQ(puzzles({"--size", "2x3", "--exact", "0", "--format", "numbers", "--numbers",
                     "blank-last", "-o", "-"})
                .out,
            "1 2 3 4 5 0\n");
  const ProgramRun last = vask({"--size", "2x3", "--optimal", "--numbers", "blank-last", "--format",
                                "numbers", "1", "2", "3", "4", "0", "5"});
  EXPECT_EQ(last.out, "1 2 3 4 0 5 1 R\n");
  const ProgramRun refused = vask({"--size", "2x3", "--optimal", "1", "2", "3", "5", "4", "0"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("goal 0 1 2 3 4 5 (the other parity)"), std::string::npos)
      << refused.err;
}

struct Refused {
  const char* program;
  std::vector<std::string> args;
};

class SizeRefused : public testing::TestWithParam<Refused> {};

TEST_P(SizeRefused, InOneLineNamingTheSizesServed) {
  const Refused& r = GetParam();
  const ProgramRun run = run_program(std::string(r.program) == "puzzles" ? PUZZLES_BIN : VASK_BIN,
                                     r.args, "", RunOptions{new_temp_dir(), 0});
  EXPECT_EQ(run.status, 2);
  const std::string size = r.args[1];
  EXPECT_EQ(run.err, std::string(r.program) + ": --size needs 4x4 or one of " + kServed +
                         ", not '" + size + "'\nTry '" + r.program + " --help'.\n");
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeRefused,
                         testing::Values(Refused{"puzzles", {"--size", "5x5", "--exact", "3"}},
                                         Refused{"puzzles", {"--size", "1x4", "--exact", "3"}},
                                         Refused{"puzzles", {"--size", "3x5", "--exact", "3"}},
                                         Refused{"puzzles", {"--size", "3by3", "--exact", "3"}},
                                         Refused{"vask", {"--size", "4x4x4", "--optimal", "x"}},
                                         Refused{"vask", {"--size", "2x7", "--optimal", "x"}}));

struct DefaultCase {
  const char* name;
  std::vector<std::string> args;  // the command line without --size
  const char* input;              // standard input
};

class FourByFourIsTheDefault : public testing::TestWithParam<DefaultCase> {};

// What a run leaves to compare: its status, standard output and error with the seconds left out
// (the statistics' clock and the filing's "(0.01 s)" measure the run), and the Puzzles.dat it
// files.
std::string run_in_new_dir(const char* program, const std::vector<std::string>& args,
                           const std::string& input) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = run_program(program, args, input, RunOptions{dir, 0});
  const auto timeless = [](const std::string& text) {
    const std::regex clock("Clock: [0-9.]+");
    const std::regex seconds("(filed in [^ ]+) \\([0-9]+\\.[0-9]+ s\\)");
    return std::regex_replace(std::regex_replace(text, clock, "Clock: -"), seconds, "$1 (- s)");
  };
  return "status " + std::to_string(run.status) + "\nout\n" + timeless(run.out) + "\nerr\n" +
         timeless(run.err) + "\nPuzzles.dat\n" + file_content(dir + "/Puzzles.dat");
}

// With --size 4x4 (before the other arguments, or as --size=4x4 after them) both programs do
// what they do without it, to the byte and the status: the interactive run included.
TEST_P(FourByFourIsTheDefault, SameStatusAndBytesAsWithoutSize) {
  const DefaultCase c = GetParam();
  const char* program = std::string(c.name).rfind("Vask", 0) == 0 ? VASK_BIN : PUZZLES_BIN;
  const std::string plain = run_in_new_dir(program, c.args, c.input);
  std::vector<std::string> before = {"--size", "4x4"};
  before.insert(before.end(), c.args.begin(), c.args.end());
  std::vector<std::string> after = c.args;
  const auto dashes = std::find(after.begin(), after.end(), "--");
  after.insert(dashes, "--size=4x4");
  EXPECT_EQ(run_in_new_dir(program, before, c.input), plain);
  EXPECT_EQ(run_in_new_dir(program, after, c.input), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FourByFourIsTheDefault,
    testing::Values(
        DefaultCase{"InteractiveDepthTyped", {}, "6\n"}, DefaultCase{"InteractiveNoDepth", {}, ""},
        DefaultCase{"InteractiveAfterDashes", {"--"}, "5\n"},
        DefaultCase{"DepthWithoutScreen", {"--depth", "7"}, ""},
        DefaultCase{"ExactLayer", {"--exact", "9", "-q"}, ""},
        DefaultCase{"ExactLines", {"--exact", "11", "-q", "--format", "lines", "-o", "-"}, ""},
        DefaultCase{"Sample", {"--exact", "20", "--sample", "9", "--seed", "3", "-q"}, ""},
        DefaultCase{"ExactPast80", {"--exact", "81"}, ""}, DefaultCase{"QuietAlone", {"-q"}, ""},
        DefaultCase{"UnknownOption", {"--bogus"}, ""},
        DefaultCase{"VaskStandardInput", {}, "vask 12345678-ABC9DEF Level_6\n"},
        DefaultCase{"VaskBoard", {"9523ED74-1B8A6FC"}, ""},
        DefaultCase{"VaskOptimal", {"--optimal", "--tables", "none", "9523ED74-1B8A6FC"}, ""},
        DefaultCase{"VaskBadBoard", {"123456789ABCDEF"}, ""}),
    [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

}  // namespace
